#include "DevState.h"

#include <algorithm>

#include "ExperienceSteps.h"

namespace devserver {

DevState::DevState(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

void DevState::addSession(const std::string& key, double userId) {
    std::lock_guard lock(mutex_);
    sessions_[key] = userId;
}

void DevState::removeSession(const std::string& key) {
    std::lock_guard lock(mutex_);
    sessions_.erase(key);
}

std::optional<double> DevState::sessionUser(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(key);
    if (key.empty() || it == sessions_.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool DevState::hasUserSession(double userId) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, user] : sessions_) {
        if (user == userId) {
            return true;
        }
    }
    return false;
}

bool DevState::maintenance() const {
    std::lock_guard lock(mutex_);
    return maintenance_;
}

void DevState::setMaintenance(bool on) {
    std::lock_guard lock(mutex_);
    maintenance_ = on;
}

void DevState::setFailGetConfig(int n) {
    std::lock_guard lock(mutex_);
    failGetConfig_ = n < 0 ? 0 : n;
}

bool DevState::takeGetConfigFailure() {
    std::lock_guard lock(mutex_);
    if (failGetConfig_ <= 0) {
        return false;
    }
    --failGetConfig_;
    return true;
}

int DevState::extractDelayMs() const {
    std::lock_guard lock(mutex_);
    return extractDelayMs_;
}

void DevState::setExtractDelayMs(int ms) {
    std::lock_guard lock(mutex_);
    extractDelayMs_ = ms < 0 ? 0 : std::min(ms, 10000);
}

void DevState::addExtractError(rt::Value report) {
    std::lock_guard lock(mutex_);
    // A misbehaving client must not grow the list without end.
    if (extractErrors_.size() < 1000) {
        extractErrors_.push_back(std::move(report));
    }
}

rt::Array DevState::extractErrors() const {
    std::lock_guard lock(mutex_);
    return extractErrors_;
}

namespace {
void keepBounded(rt::Array& list, rt::Value record) {
    // A misbehaving client must not grow the list without end.
    if (list.size() < 1000) {
        list.push_back(std::move(record));
    }
}
}  // namespace

void DevState::addAbuseReport(rt::Value report) {
    std::lock_guard lock(mutex_);
    keepBounded(abuseReports_, std::move(report));
}

rt::Array DevState::abuseReports() const {
    std::lock_guard lock(mutex_);
    return abuseReports_;
}

void DevState::addPrivateNotification(rt::Value notification) {
    std::lock_guard lock(mutex_);
    keepBounded(privateNotifications_, std::move(notification));
}

rt::Array DevState::privateNotifications() const {
    std::lock_guard lock(mutex_);
    return privateNotifications_;
}

std::vector<double> DevState::sessionUsers() const {
    std::lock_guard lock(mutex_);
    std::vector<double> out;
    for (const auto& [key, uid] : sessions_) {
        if (std::find(out.begin(), out.end(), uid) == out.end()) {
            out.push_back(uid);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

int DevState::slowMs() const {
    std::lock_guard lock(mutex_);
    return slowMs_;
}

void DevState::setSlowMs(int ms) {
    std::lock_guard lock(mutex_);
    slowMs_ = ms < 0 ? 0 : ms;
}

void DevState::setConfigOverride(const std::string& key, rt::Value value) {
    std::lock_guard lock(mutex_);
    overrides_.set(key, value.clone());
}

void DevState::clearConfigOverrides() {
    std::lock_guard lock(mutex_);
    overrides_ = rt::Object();
}

rt::Object DevState::configOverrides() const {
    std::lock_guard lock(mutex_);
    rt::Object copy;
    for (const auto& [k, v] : overrides_) {
        copy.set(k, v.clone());
    }
    return copy;
}

int DevState::gamePort() const {
    std::lock_guard lock(mutex_);
    return gamePort_;
}

void DevState::setGamePort(int port) {
    std::lock_guard lock(mutex_);
    gamePort_ = port;
}

int DevState::buddyPort() const {
    std::lock_guard lock(mutex_);
    return buddyPort_;
}

void DevState::setBuddyPort(int port) {
    std::lock_guard lock(mutex_);
    buddyPort_ = port;
}

bool DevState::gameScripted() const {
    std::lock_guard lock(mutex_);
    return gameScripted_;
}

void DevState::setGameScripted(bool on) {
    std::lock_guard lock(mutex_);
    gameScripted_ = on;
}

void DevState::requestGameSteps(int n) {
    std::lock_guard lock(mutex_);
    if (n > 0 && gameSteps_ < 1000000) {
        gameSteps_ += n;
    }
}

int DevState::takeGameSteps() {
    std::lock_guard lock(mutex_);
    int n = gameSteps_;
    gameSteps_ = 0;
    return n;
}

std::string DevState::buddyTakeOverWord() const {
    std::lock_guard lock(mutex_);
    return takeOverWord_;
}

void DevState::setBuddyTakeOverWord(std::string word) {
    std::lock_guard lock(mutex_);
    takeOverWord_ = std::move(word);
}

bool DevState::gameDebug() const {
    std::lock_guard lock(mutex_);
    return gameDebug_;
}

void DevState::setGameDebug(bool on) {
    std::lock_guard lock(mutex_);
    gameDebug_ = on;
}

double DevState::botSkill() const {
    std::lock_guard lock(mutex_);
    return botSkill_;
}

void DevState::setBotSkill(double skill) {
    std::lock_guard lock(mutex_);
    botSkill_ = skill;
}

double DevState::experience(double userId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = experience_.find(userId);
    return it == experience_.end() ? ExperienceSteps::START : it->second;
}

double DevState::addExperience(double userId, double gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [it, fresh] = experience_.try_emplace(userId, ExperienceSteps::START);
    double before = it->second;
    it->second = before + gain;
    return before;
}

DevState::Record DevState::record(double userId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = records_.find(userId);
    return it == records_.end() ? Record{} : it->second;
}

DevState::Record DevState::addGame(double userId, bool won) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record& r = records_[userId];
    Record before = r;
    ++r.games;
    r.wins += won ? 1 : 0;
    return before;
}

DevState::Wallet DevState::wallet(double userId) const {
    std::lock_guard lock(mutex_);
    auto it = wallets_.find(userId);
    return it == wallets_.end() ? Wallet{} : it->second;
}

void DevState::setWallet(double userId, Wallet wallet) {
    std::lock_guard lock(mutex_);
    wallets_[userId] = wallet;
}

bool DevState::spend(double userId, const std::string& currency, int amount) {
    std::lock_guard lock(mutex_);
    Wallet& w = wallets_[userId];
    int* held = currency == "TOKEN"    ? &w.tokens
                : currency == "COIN"   ? &w.coins
                : currency == "MASTER" ? &w.masters
                                       : nullptr;
    if (!held || amount < 0 || *held < amount) {
        return false;
    }
    *held -= amount;
    return true;
}

void DevState::markUnlocked(double userId, const std::string& playlistId) {
    std::lock_guard lock(mutex_);
    unlocked_[userId].insert(playlistId);
}

bool DevState::isUnlocked(double userId, const std::string& playlistId) const {
    std::lock_guard lock(mutex_);
    auto it = unlocked_.find(userId);
    return it != unlocked_.end() && it->second.count(playlistId) > 0;
}

void DevState::setCredits(std::optional<int> tokens, std::optional<int> coins) {
    std::lock_guard lock(mutex_);
    credits_.tokens = tokens;
    credits_.coins = coins;
    ++credits_.serial;
}

DevState::Credits DevState::credits() const {
    std::lock_guard lock(mutex_);
    return credits_;
}

void DevState::addPrivateGame(const std::string& code, std::string playlistLbl) {
    std::lock_guard lock(mutex_);
    privateGames_[code] = PrivateGame{code, std::move(playlistLbl)};
}

std::optional<DevState::PrivateGame> DevState::privateGame(const std::string& code) const {
    std::lock_guard lock(mutex_);
    auto it = privateGames_.find(code);
    if (it == privateGames_.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace devserver
