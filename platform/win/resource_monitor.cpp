/*
 * Each count is read live from its subsystem at call time, not kept; the monitor holds them by
 * reference and must not outlive them.
 */
#include "platform/win/resource_monitor.h"

#include "platform/win/files.h"
#include "platform/win/gdi_table.h"
#include "platform/win/loader.h"
#include "platform/win/registry.h"

namespace win {

std::size_t ResourceMonitor::OpenRegistryKeys() const { return registry_.OpenHandles(); }

std::size_t ResourceMonitor::OpenFiles() const { return files_.OpenHandles(); }

std::size_t ResourceMonitor::GdiObjects() const { return gdi_.Count(); }

bool ResourceMonitor::IsLoaded(const std::string& name) const { return modules_.IsLoaded(name); }

}  // namespace win
