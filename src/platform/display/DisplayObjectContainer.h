#pragma once

#include <stdexcept>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace rt {

// Raised when a path names no child: the message names the path and where it was looked up.
class MissingChildError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// A display object with an ordered list of children (index 0 is drawn first, at the bottom).
class DisplayObjectContainer : public DisplayObject {
  public:
    ~DisplayObjectContainer() override;

    // Adds (or moves) the child on top; a child of another parent leaves it first.
    DisplayObjectPtr addChild(DisplayObjectPtr child);
    DisplayObjectPtr addChildAt(DisplayObjectPtr child, int index);
    // Removes a child of this container; returns null when it is not one.
    DisplayObjectPtr removeChild(DisplayObject* child);
    DisplayObjectPtr removeChild(const DisplayObjectPtr& child) { return removeChild(child.get()); }
    DisplayObjectPtr removeChildAt(int index);
    void removeChildren();
    bool contains(const DisplayObject* o) const;  // itself or a descendant
    int numChildren() const { return int(children_.size()); }
    const DisplayObjectPtr& getChildAt(int index) const;
    int getChildIndex(const DisplayObject* child) const;  // -1 when not a child
    void setChildIndex(DisplayObject* child, int index);
    void swapChildren(DisplayObject* a, DisplayObject* b);
    void swapChildrenAt(int a, int b);
    DisplayObjectPtr getChildByName(std::string_view name) const;
    const std::vector<DisplayObjectPtr>& children() const { return children_; }

    // A descendant by dotted path ("clipBuddy.btnAddBuddy"), or null.
    DisplayObjectPtr findPath(std::string_view path) const;
    // The same, of a given class; throws MissingChildError naming the path when it is missing
    // or of another class.
    template <class T>
    std::shared_ptr<T> findChild(std::string_view path) const {
        auto o = std::dynamic_pointer_cast<T>(findPath(path));
        if (!o) {
            throwMissing(path, findPath(path) != nullptr);
        }
        return o;
    }

    bool mouseChildren() const { return mouseChildren_; }
    void setMouseChildren(bool v) { mouseChildren_ = v; }
    // Content, then the children's bounds.
    Rect localBounds() const override;

    static std::shared_ptr<DisplayObjectContainer> create();

  protected:
    DisplayObjectContainer() = default;
    // Used in messages about this container (its name, or its class when unnamed).
    virtual std::string describe() const;
    // Overridden where the container knows more to say (a symbol names the file it came from).
    [[noreturn]] virtual void throwMissing(std::string_view path, bool wrongType) const;

  private:
    friend class DisplayObject;
    void detach(int index, bool dispatch);
    std::vector<DisplayObjectPtr> children_;
    bool mouseChildren_ = true;
};

}  // namespace rt
