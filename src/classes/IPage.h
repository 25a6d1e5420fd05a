#pragma once

#include <memory>
#include <string>

#include "platform/core/Value.h"
#include "platform/display/DisplayObject.h"

namespace velto {

class ILoadable;

// What a page is shown with: the change's data and, for the loading page, the loadable whose
// progress it follows.
struct PageData {
    rt::Value value;
    std::shared_ptr<ILoadable> loadable;
};

// The contract of a page: made once, `init` before its first `enter`, `enter` at every arrival,
// `exit` before it is left (false keeps it and cancels the change).
class IPage {
  public:
    virtual ~IPage() = default;
    virtual void init(const PageData& data) = 0;
    virtual void enter(const PageData& data) = 0;
    virtual bool exit(const std::string& nextPage) = 0;
    virtual std::string pageName() const = 0;
    // The page's display object, which the navigation adds to the page container.
    virtual rt::DisplayObjectPtr display() = 0;
};

}  // namespace velto
