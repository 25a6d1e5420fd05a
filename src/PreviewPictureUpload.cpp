/*
 * Hands a view's picture on to PreviewManager::sendPreview unchanged, so these uploads share its
 * single callback slot and its rules for arguments.
 */
#include "PreviewPictureUpload.h"

#include "PreviewManager.h"

namespace velto {

void PreviewPictureUpload::send(const std::shared_ptr<rt::BitmapData>& bitmap,
                                const std::string& type, const std::string& name,
                                std::optional<int> quality, double scale, Callback callback) {
    PreviewManager::sendPreview(bitmap, type, name, quality, scale, std::move(callback));
}

}  // namespace velto
