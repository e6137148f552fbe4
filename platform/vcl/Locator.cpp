/*
 * Finds the application's controls by dotted component path and gives their screen rectangles to
 * the operator's locator.
 */
#include "platform/vcl/Locator.h"

#include "platform/vcl/Forms.h"

namespace {

TComponent* FindDeep(const TComponent* Root, const std::string& Name) {
    for (int i = 0; i < Root->ComponentCount(); ++i) {
        TComponent* c = Root->Components(i);
        if (c->Name() == Name) return c;
        // The search is depth first and checks each component before its children, so an outer
        // match wins over a nested one.
        if (TComponent* inner = FindDeep(c, Name)) return inner;
    }
    return nullptr;
}

}  // namespace

TControl* FindControlByName(const std::string& Path) {
    if (Application == nullptr) return nullptr;
    const TComponent* root = Application;
    std::string rest = Path;
    // Each segment before a dot is looked up with FindComponent on the current root. The last
    // segment is searched at any depth, and a match that is not a control gives null.
    for (std::size_t dot; (dot = rest.find('.')) != std::string::npos;) {
        root = root->FindComponent(rest.substr(0, dot));
        if (root == nullptr) return nullptr;
        rest = rest.substr(dot + 1);
    }
    return dynamic_cast<TControl*>(FindDeep(root, rest));
}

std::function<std::optional<RECT>(const std::string& Name)> ControlLocator() {
    return [](const std::string& Name) -> std::optional<RECT> {
        const TControl* control = FindControlByName(Name);
        if (control == nullptr) return std::nullopt;
        const POINT origin = control->ClientToScreen(POINT{0, 0});
        // For example, client origin (100, 50) and size 80 by 20 give {100, 50, 180, 70}.
        return RECT{origin.x, origin.y, origin.x + control->Width(), origin.y + control->Height()};
    };
}
