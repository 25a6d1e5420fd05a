/*
 * Keeps the players' accounts in the database, with each public method doing its work in a single
 * transaction. login ties a device to a user id and swaps its session key, while open makes the
 * row when needed, lets applyCredits settle pending balances and returns a copy of the account.
 * The other methods write to the store alone, so a copy handed out earlier does not show their
 * changes.
 */
#include "services/PlayerAccounts.h"

#include <algorithm>

#include "DevState.h"
#include "services/PlayerArea.h"

namespace devserver {

int PlayerAccounts::login(const std::string& deviceId, const std::string& key) {
    return state_.database().transaction([&](Database& d) {
        int userId = 0;
        std::string lastDigest;
        Statement known =
            d.prepare("SELECT user_id, last_key_digest FROM accounts WHERE device_id = ?");
        if (known.bind(deviceId).step()) {
            userId = static_cast<int>(known.integer(0));
            lastDigest = known.text(1);
        } else {
            // Device accounts are numbered on from the last one, whatever other ids hold
            // sessions.
            Statement last = d.prepare(
                "SELECT MAX(user_id) FROM accounts WHERE device_id IS NOT"
                " NULL");
            last.step();
            userId =
                last.isNull(0) ? PlayerArea::FIRST_USER_ID : static_cast<int>(last.integer(0)) + 1;
            // The next number may already have a row without a device, made by open or
            // setFriendsUploaded. Its last digest is picked up so that the session held under that
            // id is retired too, and the insert below then only attaches the device. With 1005 as
            // the highest device account, 1006 is looked up here.
            Statement held = d.prepare("SELECT last_key_digest FROM accounts WHERE user_id = ?");
            if (held.bind(userId).step()) {
                lastDigest = held.text(0);
            }
            d.prepare(
                 "INSERT INTO accounts (user_id, device_id) VALUES (?, ?)"
                 " ON CONFLICT (user_id) DO UPDATE SET device_id = excluded.device_id")
                .bind(userId, deviceId)
                .run();
        }
        // One session per account: a new login retires the previous key.
        d.prepare("DELETE FROM sessions WHERE key_digest = ?").bind(lastDigest).run();
        // The next login reads this digest to find the session it must delete.
        d.prepare("UPDATE accounts SET last_key_digest = ? WHERE user_id = ?")
            .bind(DevState::sessionDigest(key), userId)
            .run();
        state_.addSession(key, userId);
        return userId;
    });
}

PlayerAccounts::Account PlayerAccounts::open(int userId) {
    return state_.database().transaction([&](Database& d) {
        // The row has to exist before applyCredits runs, since that does nothing for a user
        // without one.
        d.prepare("INSERT OR IGNORE INTO accounts (user_id) VALUES (?)").bind(userId).run();
        applyCredits(userId);
        Account a;
        a.userId = userId;
        Statement row =
            d.prepare("SELECT pseudo, ratings, friends_uploaded FROM accounts WHERE user_id = ?");
        if (row.bind(userId).step()) {
            a.pseudo = row.text(0);
            a.ratings = static_cast<int>(row.integer(1));
            a.friendsUploaded = static_cast<int>(row.integer(2));
        }
        Statement events = d.prepare("SELECT event_id FROM account_events WHERE user_id = ?");
        events.bind(userId);
        while (events.step()) {
            a.events.insert(static_cast<int>(events.integer(0)));
        }
        a.xp = static_cast<int>(state_.experience(userId));
        return a;
    });
}

void PlayerAccounts::burnEvent(int userId, int event) {
    state_.database().transaction([&](Database& d) {
        d.prepare("INSERT OR IGNORE INTO account_events VALUES (?, ?)").bind(userId, event).run();
    });
}

void PlayerAccounts::addRating(int userId) {
    state_.database().transaction([&](Database& d) {
        // A plain update changes nothing when the row is missing, so the account must have been
        // opened first.
        d.prepare("UPDATE accounts SET ratings = ratings + 1 WHERE user_id = ?").bind(userId).run();
    });
}

void PlayerAccounts::setFriendsUploaded(int userId, int count) {
    state_.database().transaction([&](Database& d) {
        // The friends upload does not go through open, so a missing row is made here. A later
        // upload replaces the count instead of adding to it.
        d.prepare(
             "INSERT INTO accounts (user_id, friends_uploaded) VALUES (?, ?)"
             " ON CONFLICT (user_id) DO UPDATE SET friends_uploaded = excluded.friends_uploaded")
            .bind(userId, count)
            .run();
    });
}

bool PlayerAccounts::setPseudo(int userId, const std::string& pseudo) {
    return state_.database().transaction([&](Database& d) {
        // The player's own row is left out, so saving the same pseudo again succeeds.
        if (d.prepare("SELECT 1 FROM accounts WHERE pseudo = ? AND user_id <> ?")
                .bind(pseudo, userId)
                .step()) {
            return false;
        }
        d.prepare("UPDATE accounts SET pseudo = ? WHERE user_id = ?").bind(pseudo, userId).run();
        return true;
    });
}

// Balances set for every account through the control endpoint reach each wallet once.
void PlayerAccounts::applyCredits(int userId) {
    state_.database().transaction([&](Database& d) {
        DevState::Credits credits = state_.credits();
        Statement row = d.prepare("SELECT credits_serial FROM accounts WHERE user_id = ?");
        // An equal serial means that this account already took the current balances.
        if (!row.bind(userId).step() || row.integer(0) == credits.serial) {
            return;
        }
        d.prepare("UPDATE accounts SET credits_serial = ? WHERE user_id = ?")
            .bind(credits.serial, userId)
            .run();
        DevState::Wallet w = state_.wallet(userId);
        // A currency left unset keeps the wallet's amount and a negative one becomes 0. With
        // tokens set to 50 and coins unset, a wallet of 3 tokens and 20 coins ends at 50 and 20.
        w.tokens = std::max(0, credits.tokens.value_or(w.tokens));
        w.coins = std::max(0, credits.coins.value_or(w.coins));
        state_.setWallet(userId, w);
    });
}

}  // namespace devserver
