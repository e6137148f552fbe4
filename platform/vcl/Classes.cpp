/*
 * Keeps an owner's components as unique pointers in creation order. Create appends each one,
 * FindComponent gives the first with a matching name, and RemoveComponent or the owner's
 * destruction deletes them.
 */
#include "platform/vcl/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {}

TComponent::~TComponent() { DestroyComponents(); }

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        // Take it out first so that the component's own destructor sees a
        // consistent owner.
        std::unique_ptr<TComponent> last = std::move(FComponents.back());
        FComponents.pop_back();
        last.reset();
    }
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    for (const auto& c : FComponents)
        if (c->Name() == AName) return c.get();
    return nullptr;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    const auto it = std::find_if(FComponents.begin(), FComponents.end(),
                                 [&](const std::unique_ptr<TComponent>& c) { return c.get() == AComponent; });
    // A pointer this owner does not hold is ignored.
    if (it == FComponents.end()) return;
    std::unique_ptr<TComponent> doomed = std::move(*it);
    FComponents.erase(it);
    doomed.reset();
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> AComponent) {
    FComponents.push_back(std::move(AComponent));
}
