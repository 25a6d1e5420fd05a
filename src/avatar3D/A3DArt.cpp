/*
 * Turns the asset text of one art into something that can be worn: a material or a 3D model.
 * Loading first classifies the text in resolve(), then either builds at once or fetches a file and
 * builds when it arrives; build() ends by classifying again from what was made and reporting
 * completion. Type strings starting with TEMPORARY name a source still to be built, those starting
 * with TYPE a settled result. Library and application classes are only remembered during loading;
 * loadGraphic() makes their clip when the art is worn, and unloadGraphic() drops it again.
 */
#include "avatar3D/A3DArt.h"

#include <algorithm>
#include <cctype>

#include "avatar3D/A3DFeature.h"
#include "avatar3D/Avatar3D.h"
#include "avatar3D/ItemsManager.h"
#include "platform/display/ColorTransform.h"
#include "platform/display/MovieClip.h"
#include "platform/three/BitmapMaterial.h"
#include "platform/three/ClipMaterial.h"
#include "platform/three/ColorMaterial.h"
#include "platform/three/PropertyText.h"
#include "utils/Asset.h"
#include "utils/AssetManager.h"
#include "utils/Log.h"
#include "utils/Tools.h"

namespace velto {

namespace {
std::string lowerExtension(const std::string& s) {
    auto dot = s.rfind('.');
    if (dot == std::string::npos) {
        return {};
    }
    std::string ext = s.substr(dot + 1);
    // The parameter is unsigned because std::tolower is undefined for negative char values.
    // "hat.PNG" gives "png".
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}
}  // namespace

std::shared_ptr<A3DArt> A3DArt::create(std::string name, std::string id, std::string asset,
                                       bool isDefault, AvatarDefinition::Options options) {
    // The object must be owned by a shared_ptr, because loadContent() calls shared_from_this().
    // The protected constructor rules out make_shared here.
    return std::shared_ptr<A3DArt>(new A3DArt(std::move(name), std::move(id), std::move(asset),
                                              isDefault, std::move(options)));
}

A3DArt::A3DArt(std::string name, std::string id, std::string asset, bool isDefault,
               AvatarDefinition::Options options)
    : name_(std::move(name)),
      id_(std::move(id)),
      assetText_(std::move(asset)),
      isDefault_(isDefault),
      options_(std::move(options)) {
    if (auto it = options_.find("proba"); it != options_.end()) {
        // A weight that cannot be read becomes 0, which keeps the art out of A3DFeature's random
        // choice.
        if (!rt::PropertyText::number(it->second, proba_)) {
            proba_ = 0;
        }
    }
    if (auto it = options_.find("itemId"); it != options_.end()) {
        itemId_ = it->second;
    }
    if (auto it = options_.find("species"); it != options_.end()) {
        species_ = it->second;
    }
}

ItemPtr A3DArt::item() {
    if (!item_) {
        item_ = ItemsManager::getItemByName(itemId_);
    }
    return item_;
}

// Judges by type_ alone, so a remembered class or a dropped picture answers false until
// loadGraphic() has run.
bool A3DArt::isMaterial() const {
    return type_ == TYPE_COLOR_MATERIAL || type_ == TYPE_BITMAP_MATERIAL ||
           type_ == TYPE_MOVIE_MATERIAL;
}

// Sets type_ from the first rule that fits. A finished object or material wins over the text;
// after that come library class, colour, file extension and application class, in that order. The
// two class cases record className_ and leave type_ as it is; a later call then finds className_
// set and gives TYPE_UNDEFINED until a material exists.
void A3DArt::resolve() {
    if (object_) {
        type_ = TYPE_OBJECT3D;
        return;
    }
    if (material_) {
        type_ = material_->kind() == rt::Material::Kind::CLIP     ? TYPE_MOVIE_MATERIAL
                : material_->kind() == rt::Material::Kind::BITMAP ? TYPE_BITMAP_MATERIAL
                                                                  : TYPE_COLOR_MATERIAL;
        return;
    }
    if (assetText_.empty() || !className_.empty()) {
        type_ = TYPE_UNDEFINED;
        return;
    }
    if (auto libs = ItemsManager::libraries()) {
        // The first library holding the name wins, even when the text would also read as a number
        // or a file name.
        for (const auto& lib : *libs) {
            if (lib->has(assetText_)) {
                classLibrary_ = lib;
                className_ = assetText_;
                return;
            }
        }
    }
    double v = 0;
    // A number counts as a colour only if its low 32 bits are not 0, so "0" and 4294967296 fall
    // through to the later rules. Black has to be written exactly as "0x000000".
    if ((rt::PropertyText::number(assetText_, v) && v >= 0 &&
         std::uint32_t(std::uint64_t(v)) != 0) ||
        assetText_ == "0x000000") {
        color_ = std::uint32_t(std::uint64_t(v));
        type_ = TEMPORARY_COLOR;
        return;
    }
    std::string ext = lowerExtension(assetText_);
    const char* file = ext == "jpg" || ext == "png" || ext == "gif" ? TEMPORARY_BITMAP_URL
                       : ext == "swf"                               ? TEMPORARY_MOVIE_URL
                       : ext == "dae"                               ? TEMPORARY_OBJECT3D_URL
                                                                    : nullptr;
    if (file) {
        type_ = file;
        return;
    }
    if (Tools::hasDefinitionByName(assetText_)) {
        className_ = assetText_;
        applicationClass_ = true;
        return;
    }
    type_ = TYPE_UNDEFINED;
}

void A3DArt::loadContent(const rt::Value&, bool) {
    // A second call during a transfer or after completion does nothing, so callers may repeat it
    // freely.
    if (loadingFile_ || loadingProgress_ >= 1) {
        return;
    }
    resolve();
    bool isFile = type_ == TEMPORARY_BITMAP_URL || type_ == TEMPORARY_MOVIE_URL ||
                  type_ == TEMPORARY_OBJECT3D_URL;
    // Colours and classes need no file: build() runs inside this call, and the completion event is
    // sent before it returns. Listeners must therefore be attached beforehand.
    if (!isFile) {
        filename_ = type_ == TEMPORARY_COLOR ? std::to_string(color_) : "";
        build(nullptr);
        return;
    }
    if (!AvatarDefinition::isSafePath(assetText_)) {
        Log::error("[A3DArt::onLoadingError]", "a path outside the avatar folder", assetText_);
        type_ = TYPE_UNDEFINED;
        return;
    }
    filename_ = Avatar3D::DIRECTORY + assetText_;
    loadingFile_ = true;
    auto self = std::static_pointer_cast<A3DArt>(shared_from_this());
    // The callbacks hold only a weak reference, so a pending transfer does not keep the art alive.
    // They also test loadingFile_, which unloadContent() clears, so a late answer cannot fill an
    // art that was unloaded.
    std::weak_ptr<A3DArt> weak = self;
    AssetManager::load(
        filename_,
        [weak](const LoadingEvent& e) {
            if (auto s = weak.lock(); s && s->loadingFile_) {
                s->loadingFile_ = false;
                s->build(e.contentAs<Asset>());
            }
        },
        [weak](const LoadingEvent& e) {
            if (auto s = weak.lock(); s && s->loadingFile_) {
                // Held below 1 because 1 means built, not merely transferred; finish() alone sets
                // that value in this class.
                s->loadingProgress_ = std::min(e.loadingProgress(), 0.99);
                s->dispatchEvent(s->makeEvent(LoadingEvent::LOADING_PROGRESS));
            }
        },
        [weak](const LoadingEvent& e) {
            if (auto s = weak.lock(); s && s->loadingFile_) {
                Log::info("[A3DArt::onLoadingError]", e.error(), s->filename_);
                s->dispatchEvent(s->makeEvent(LoadingEvent::LOADING_ERROR, e.error()));
            }
        },
        "VERSION_AVATARS_DEF");
}

void A3DArt::build(const std::shared_ptr<Asset>& file) {
    if (type_ == TEMPORARY_COLOR) {
        material_ = rt::ColorMaterial::create(color_);
    } else if (type_ == TEMPORARY_BITMAP_URL && file && file->image()) {
        const auto& img = *file->image();
        fileBitmap_ = rt::BitmapData::fromPixels(img.width, img.height, img.pixels.data());
        if (fileBitmap_) {
            // The material gets a copy, since tint() changes its bitmap in place. fileBitmap_
            // keeps the original pixels for loadGraphic().
            material_ = rt::BitmapMaterial::create(fileBitmap_->clone());
        }
    } else if (type_ == TEMPORARY_OBJECT3D_URL && file) {
        auto model = rt::ColladaModel::create(name_);
        // The folder with its closing slash: "a/b/c.dae" gives "a/b/". Without a slash, rfind
        // gives npos, npos + 1 wraps to 0 and the folder is empty.
        auto dir = filename_.substr(0, filename_.rfind('/') + 1);
        if (auto error = model->load(file->data().toString(), filename_, dir); !error.empty()) {
            Log::info("[A3DArt::onLoadingError]", error, filename_);
        } else {
            // Mirrors the model along its x axis.
            model->setScaleX(-1);
            object_ = model;
        }
    } else if (type_ == TEMPORARY_MOVIE_URL) {
        // Clip files come only as item-library classes in this client.
        Log::info("[A3DArt::onLoadingError]", "clip files are not read", filename_);
    }
    if (material_ || object_) {
        assignOptions();
    }
    // Clearing first keeps a temporary type from surviving when resolve() leaves type_ alone. A
    // colour, for example, goes from TEMPORARY_COLOR to TYPE_COLOR_MATERIAL here, because
    // material_ is now set.
    type_.clear();
    resolve();
    if (material_ && material_->bitmap()) {
        // Taken after the options are applied and before any tint, so resetBitmap() returns to the
        // picture with its options in effect.
        defaultBitmap_ = material_->bitmap()->clone();
    }
    finish();
}

// Passes on every option, including those the constructor has read for itself. A material takes
// precedence over an object.
void A3DArt::assignOptions() {
    for (const auto& [key, value] : options_) {
        if (material_) {
            material_->setProperty(key, value);
        } else if (object_) {
            object_->setProperty(key, value);
        }
    }
}

void A3DArt::finish() {
    // Set before the events go out, because A3DFeature adds up the progress of its arts while
    // handling them. This also runs when nothing could be made, so a picture that fails to decode
    // still counts as loaded.
    loadingProgress_ = 1;
    dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
    dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
}

void A3DArt::loadGraphic() {
    if (material_ || object_) {
        return;
    }
    // The file's picture is reused without another transfer. For a class a new instance is created
    // each time; if none comes back, resolve() leaves the art undefined.
    if (fileBitmap_) {
        material_ = rt::BitmapMaterial::create(fileBitmap_->clone());
        assignOptions();
    } else if (!className_.empty()) {
        rt::DisplayObjectPtr instance = applicationClass_
                                            ? rt::SymbolLibrary::shared().create(className_)
                                        : classLibrary_ ? classLibrary_->create(className_)
                                                        : nullptr;
        if (instance) {
            material_ = rt::ClipMaterial::create(instance, true, false);
        }
    }
    resolve();
}

void A3DArt::unloadGraphic() {
    // Colour materials stay, since loadGraphic() has no branch that would make one again.
    if (material_ && material_->kind() != rt::Material::Kind::COLOR) {
        material_->destroy();
        material_ = nullptr;
        type_ = TYPE_UNDEFINED;
    }
}

void A3DArt::resetBitmap() {
    if (material_ && material_->kind() == rt::Material::Kind::BITMAP && defaultBitmap_) {
        std::static_pointer_cast<rt::BitmapMaterial>(material_)->setBitmap(defaultBitmap_->clone());
    }
}

void A3DArt::tint(std::uint32_t rgb) {
    if (!material_) {
        return;
    }
    // Each channel becomes a factor from 0 to 1: 0xFF8000 gives 1, about 0.502 and 0. Alpha is
    // kept and nothing is added.
    rt::ColorTransform ct{((rgb >> 16) & 0xFF) / 255.0,
                          ((rgb >> 8) & 0xFF) / 255.0,
                          (rgb & 0xFF) / 255.0,
                          1,
                          0,
                          0,
                          0,
                          0};
    if (material_->kind() == rt::Material::Kind::BITMAP) {
        // Starts from the untinted copy, otherwise successive tints would multiply and the picture
        // would grow darker each time.
        resetBitmap();
        if (auto bd = material_->bitmap()) {
            bd->colorTransform(bd->rect(), ct);
            std::static_pointer_cast<rt::BitmapMaterial>(material_)->setBitmap(bd);
        }
    } else if (material_->kind() == rt::Material::Kind::CLIP) {
        std::static_pointer_cast<rt::ClipMaterial>(material_)->clip()->setColorTransform(ct);
    }
}

// Compares whole comma-separated pieces, with case and spaces significant. For "cat,dog" and
// "dog", the first pass compares "cat", start moves to 4, and the second pass matches the rest. An
// empty list admits every species.
bool A3DArt::canBeUsedBySpecies(const std::string& species) const {
    if (species_.empty()) {
        return true;
    }
    std::size_t start = 0;
    while (true) {
        auto end = species_.find(',', start);
        if (species_.compare(start, end == std::string::npos ? std::string::npos : end - start,
                             species) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
}

void A3DArt::unloadContent() {
    defaultBitmap_ = nullptr;
    fileBitmap_ = nullptr;
    if (material_) {
        material_->destroy();
    }
    material_ = nullptr;
    object_ = nullptr;
    // Makes the callbacks of a transfer still under way ignore their result.
    loadingFile_ = false;
}

std::string A3DArt::toString() const {
    return "A3DArt : name=\"" + name_ + "\" id=\"" + id_ + "\" type=\"" + type_ + "\"";
}

}  // namespace velto
