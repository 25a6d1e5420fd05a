#include "view/ViewWayInPopups.h"

#include "classes/popup/PopupManager.h"
#include "view/popup/PopupAllPlaylists.h"
#include "view/popup/PopupNetwork.h"
#include "view/popup/PopupPlaylists.h"
#include "view/popup/PopupSavePseudo.h"

namespace velto {

void ViewWayInPopups::showPlaylists() {
    PopupManager::add(PopupPlaylists::create(), "popup_gamemodes");
}

void ViewWayInPopups::showAllPlaylists(bool isPrivate) {
    PopupManager::show(PopupAllPlaylists::create(isPrivate),
                       isPrivate ? "popup_gamemodes" : "popup_all_playlists");
}

void ViewWayInPopups::showNetwork(Answer done) {
    PopupManager::show(PopupNetwork::create(), "popup_network",
                       [done = std::move(done)](const PopupResult& result) {
                           if (done) {
                               done(result.get(0, "").toString());
                           }
                       });
}

void ViewWayInPopups::showSavePseudo(std::function<void(bool)> done) {
    PopupManager::show(PopupSavePseudo::create(), "popup_save_pseudo",
                       [done = std::move(done)](const PopupResult& result) {
                           if (done) {
                               done(result.get(0, false).toBoolean());
                           }
                       });
}

}  // namespace velto
