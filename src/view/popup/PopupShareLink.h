#pragma once

#include <memory>
#include <string>

#include "view/popup/BasePopup.h"

namespace velto {

// Shows a private game's link and copies it to the system clipboard as plain text; it stays
// open after a copy and returns nothing.
class PopupShareLink : public BasePopup {
  public:
    static std::shared_ptr<PopupShareLink> create(const std::string& messageId,
                                                  const std::string& url);

    void onOpening() override;

    const std::string& url() const { return url_; }
    const std::shared_ptr<rt::TextField>& txtTitle() const { return txtTitle_; }
    const std::shared_ptr<rt::TextField>& txtMessage() const { return txtMessage_; }
    const std::shared_ptr<rt::TextField>& txtLink() const { return txtLink_; }
    const std::shared_ptr<rt::MovieClip>& btnCopy() const { return btnCopy_; }
    const std::shared_ptr<rt::MovieClip>& btnClose() const { return btnClose_; }

  private:
    PopupShareLink(const std::string& messageId, std::string url);

    std::string url_;
    std::shared_ptr<rt::TextField> txtTitle_;
    std::shared_ptr<rt::TextField> txtMessage_;
    std::shared_ptr<rt::TextField> txtLink_;
    std::shared_ptr<rt::MovieClip> btnCopy_;
    std::shared_ptr<rt::MovieClip> btnClose_;
};

}  // namespace velto
