#include "services/LanguageArea.h"

#include "DevServer.h"

namespace devserver {

void LanguageArea::install(DevServer& server) {
    // Accepts the two shipped languages and answers with the one now in force.
    server.jsonService().add("go/setLanguage", [](const JsonRequest& req) {
        std::string lang = req.param("lang");
        bool known = lang == "fr" || lang == "en";
        return JsonReply::ok(rt::Value::object(
            {{"status", known ? "ok" : "unknown language"}, {"lang", known ? lang : "en"}}));
    });
}

}  // namespace devserver
