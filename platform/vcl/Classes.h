#pragma once
// Component ownership: an owner keeps its components and destroys them in
// reverse creation order when it goes.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(Index).get(); }
    TComponent* FindComponent(const std::string& AName) const;
    // Destroys one owned component now (reverse order does not matter here).
    void RemoveComponent(TComponent* AComponent);

    // The one way components are made: the owner takes the new component
    // and the caller gets a plain pointer to it. A null owner is refused;
    // free-standing objects are held by std::unique_ptr instead.
    template <class T, class... Args>
    static T* Create(TComponent* AOwner, const std::string& AName, Args&&... args) {
        auto component = std::make_unique<T>(AOwner, std::forward<Args>(args)...);
        T* raw = component.get();
        raw->SetName(AName);
        AOwner->InsertComponent(std::move(component));
        return raw;
    }

protected:
    // Destroys the owned components, newest first. Owners call it at the
    // start of their own destructor so that components never outlive the
    // parts of the owner they refer to.
    void DestroyComponents();

private:
    void InsertComponent(std::unique_ptr<TComponent> AComponent);

    TComponent* FOwner;
    std::string FName;
    std::vector<std::unique_ptr<TComponent>> FComponents;
};
