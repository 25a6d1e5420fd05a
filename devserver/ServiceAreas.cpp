/*
 * Puts the server's services together by passing one DevServer to each area in turn, which adds
 * its own calls to it.
 */
#include "ServiceAreas.h"

#include "services/AvatarArea.h"
#include "services/CampaignArea.h"
#include "services/ConfigArea.h"
#include "services/ControlArea.h"
#include "services/ExtractArea.h"
#include "services/LanguageArea.h"
#include "services/MusicArea.h"
#include "services/PlayerArea.h"
#include "services/PrivateCodeArea.h"
#include "services/PrivateGameArea.h"
#include "services/ReportArea.h"
#include "services/SystemArea.h"

namespace devserver {

// The JSON service and the remoting gateway want their calls added before the server starts, so
// this has to run before then.
void ServiceAreas::installAll(DevServer& server) {
    ConfigArea::install(server);
    SystemArea::install(server);
    ControlArea::install(server);
    PlayerArea::install(server);
    LanguageArea::install(server);
    MusicArea::install(server);
    ExtractArea::install(server);
    CampaignArea::install(server);
    ReportArea::install(server);
    AvatarArea::install(server);
    PrivateGameArea::install(server);
    PrivateCodeArea::install(server);
}

}  // namespace devserver
