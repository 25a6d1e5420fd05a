/*
 * Turns a player's avatar text into fields and back. save() fills the fields from the text or else
 * from defaults, some of them drawn at random, and toString() writes them out again, drawn ones
 * included. That is why clone(), which goes through the text, keeps the same skin and sex instead
 * of drawing new ones.
 */
#include "avatar3D/AvatarProps.h"

#include <cmath>

#include "avatar3D/AvatarRandom.h"
#include "platform/three/PropertyText.h"
#include "utils/Config.h"
#include "utils/JSONUtil.h"
#include "utils/Log.h"

namespace velto {

AvatarProps::AvatarProps(std::string_view text) {
    save(text);
}

int AvatarProps::wholeNumber(const rt::Value& v) {
    double d = 0;
    if (v.isNumber()) {
        d = v.asNumber();
    } else if (v.isString()) {
        if (!rt::PropertyText::number(v.asString(), d)) {
            d = 0;
        }
    }
    // The range is tested before the cast, which is undefined for a double outside int; such
    // values, NaN and infinity give 0. Inside the range the fraction is cut: -7.9 gives -7.
    if (!std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0) {
        return 0;
    }
    return int(std::trunc(d));
}

void AvatarProps::save(std::string_view text) {
    rt::Value data;
    if (!text.empty()) {
        auto decoded = JSONUtil::decode(text);
        if (!decoded) {
            Log::info("[AvatarProps::save]", "not JSON", text);
        } else if (decoded->isObject()) {
            // Text that is empty, not JSON or not an object leaves no members, so the fields below
            // take their defaults.
            data = *decoded;
        }
    }
    auto member = [&](const char* key) -> const rt::Value& { return data[key]; };
    style_ = member("style").isNullish() ? rt::Value(nullptr) : member("style");
    colors_ = member("colors").isObject() ? member("colors") : rt::Value(nullptr);
    species_ = member("species").isNullish() ? "human" : member("species").toString();
    // The defaults are laid down first and the text's members merged over them: {"run":"run2"}
    // keeps warm1 and danse2.
    animations_ = rt::Value::object({{"run", "run1"}, {"warm", "warm1"}, {"danse", "danse2"}});
    setAnimations(member("animations"));
    skin_ = member("skin").isNullish() ? AvatarRandom::below(100) : wholeNumber(member("skin"));
    version_ = member("version").isNullish() ? Config::getInt("VERSION_AVATARPROPS")
                                             : wholeNumber(member("version"));
    sexe_ = member("sexe").isNullish() ? (AvatarRandom::next() < 0.5 ? "M" : "F")
                                       : member("sexe").toString();
}

void AvatarProps::setAnimations(const rt::Value& members) {
    if (!members.isObject()) {
        return;
    }
    for (const auto& e : members.asObject()) {
        animations_.set(e.first, e.second);
    }
}

std::string AvatarProps::toString() const {
    auto out = rt::Value::object({{"style", style_},
                                  {"species", species_},
                                  {"animations", animations_},
                                  {"skin", skin_},
                                  {"version", version_},
                                  {"sexe", sexe_}});
    if (!colors_.isNullish()) {
        out.set("colors", colors_);
    }
    return JSONUtil::encode(out);
}

}  // namespace velto
