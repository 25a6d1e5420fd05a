#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codec/Image.h"
#include "platform/codec/ZipReader.h"
#include "platform/core/Value.h"
#include "utils/LoadableContent.h"
#include "utils/TimedRequest.h"

namespace velto {

// One file loaded by URL: a text, a ZIP archive's first entry, or a picture (also one packed in
// a ZIP archive). Item libraries come as GRAPHIC too: an archive of pictures with a manifest,
// held as data and never run.
class Asset : public LoadableContent {
  public:
    static constexpr const char* OTHER = "TYPE/OTHER";
    static constexpr const char* ZIP = "TYPE/ZIP";
    static constexpr const char* GRAPHIC = "TYPE/GRAPHIC";
    static constexpr const char* GRAPHICZIP = "TYPE/GRAPHICZIP";

    using Callback = std::function<void(const LoadingEvent&)>;
    using Callbacks = std::vector<Callback>;

    static std::shared_ptr<Asset> create(std::string fileName, Callbacks onComplete = {},
                                         Callbacks onProgress = {}, Callbacks onError = {},
                                         std::optional<std::string> fileType = std::nullopt);
    ~Asset() override;

    // GRAPHIC for pictures, GRAPHICZIP for a picture in an archive, ZIP, else OTHER.
    static std::string typeFromName(std::string_view fileName);
    // Whether a file name may be loaded: a relative name stays inside its folder (no "..",
    // no absolute path, no other scheme than http and https).
    static bool isSafeFileName(std::string_view fileName);
    // The folder that relative file names are read from when they are no http address.
    static void setApplicationFolder(std::string folder);
    static const std::string& applicationFolder();

    void loadContent(const rt::Value& args = {}, bool async = true) override;
    void unloadContent() override;
    std::shared_ptr<Asset> clone() const;
    void callFunctions(const Callbacks& list, const LoadingEvent& event);

    const std::string& fileName() const { return fileName_; }
    const std::string& shortFileName() const { return shortFileName_; }
    const std::string& fileType() const { return fileType_; }
    // OTHER: the text; ZIP: the first entry's bytes; after a failure: {type, text}.
    const rt::Value& data() const { return data_; }
    // GRAPHIC: the picture's pixels, shared by the clones.
    const std::shared_ptr<rt::Image>& image() const { return image_; }
    // GRAPHIC: an item library (an archive of pictures and a manifest), shared by the clones.
    const std::shared_ptr<const rt::ZipReader>& library() const { return library_; }
    std::uint64_t bytesLoaded() const { return bytesLoaded_; }
    std::uint64_t bytesTotal() const { return bytesTotal_; }
    bool isLoading() const { return loading_; }
    std::string toString() const;

    bool forceReload = false;
    std::optional<std::string> versionId;

    const std::shared_ptr<Callbacks>& onCompleteFunctions() const { return onComplete_; }
    const std::shared_ptr<Callbacks>& onProgressFunctions() const { return onProgress_; }
    const std::shared_ptr<Callbacks>& onErrorFunctions() const { return onError_; }

  private:
    Asset(std::string fileName, std::optional<std::string> fileType);
    void release();
    void onBytes(std::string bytes);
    void complete();
    void fail(const std::string& type, const std::string& text);
    bool decodeGraphic(const rt::ByteArray& bytes);
    std::string requestUrl() const;

    std::string fileName_;
    std::string shortFileName_;
    std::string fileType_;
    rt::Value data_;
    std::shared_ptr<rt::Image> image_;
    std::shared_ptr<const rt::ZipReader> library_;
    std::uint64_t bytesLoaded_ = 0;
    std::uint64_t bytesTotal_ = 0;
    bool loading_ = false;
    // The loader under way: an HTTP request or a deferred local read.
    TimedRequest http_;
    std::uint32_t timerId_ = 0;
    std::shared_ptr<bool> token_;
    std::shared_ptr<Callbacks> onComplete_;
    std::shared_ptr<Callbacks> onProgress_;
    std::shared_ptr<Callbacks> onError_;
};

}  // namespace velto
