/*
 * One server takes report and image uploads over HTTP, and the test reads what it kept through
 * ReportArea's static readers on the server state. The steps build on each other: a refused
 * upload, one of each kind, enough reports to overflow the limit, then a restart that must bring
 * back the same entries.
 */
#include "services/ReportArea.h"

#include <gtest/gtest.h>

#include "devserver/DevServerTestSupport.h"

namespace {

// What each upload was is kept in the store, the newest of each kind, and a restart keeps it.
TEST(ReportAreaTest, ReportsAndImagesAreAnsweredAndKeptAcrossARestart) {
    devtest::RunningServer rs;
    ASSERT_TRUE(rs.start());
    auto c = rs.client();
    auto bad = c.Post("/sendFlashLogs?ext=x.zip&userId=1", "not a zip", "application/octet-stream");
    ASSERT_TRUE(bad);
    EXPECT_NE(bad->body.find("errorCode"), std::string::npos);
    // The length counts the four signature bytes and the four of "rest".
    auto ok = c.Post("/sendFlashLogs?ext=ANR_0.zip&userId=7", std::string("PK\x03\x04rest", 8),
                     "application/octet-stream");
    ASSERT_TRUE(ok);
    EXPECT_NE(ok->body.find("\"refund\":\"N\""), std::string::npos) << ok->body;
    auto img = c.Post("/preview/upload?type=error&name=flashError1&uid=7&ext=jpg", "\xff\xd8",
                      "image/jpeg");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->status, 200);
    auto reports = devserver::ReportArea::reports(rs.server->state());
    // One entry, not two: the upload that was not a zip left nothing behind.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].summary, "ANR_0.zip");
    EXPECT_EQ(reports[0].userId, "7");
    ASSERT_EQ(devserver::ReportArea::images(rs.server->state()).size(), 1u);
    // An image has its type, name and ext parameters joined by commas as its summary, where a
    // report has just its ext.
    EXPECT_EQ(devserver::ReportArea::images(rs.server->state())[0].summary,
              "error,flashError1,jpg");
    // With the report already stored this makes MAX_KEPT + 6, so the six oldest must go.
    for (std::size_t i = 0; i < devserver::ReportArea::MAX_KEPT + 5; ++i) {
        c.Post("/sendFlashLogs?ext=y.zip&userId=7", std::string("PK\x03\x04", 4),
               "application/octet-stream");
    }
    reports = devserver::ReportArea::reports(rs.server->state());
    EXPECT_EQ(reports.size(), devserver::ReportArea::MAX_KEPT);

    ASSERT_TRUE(rs.restart());
    auto kept = devserver::ReportArea::reports(rs.server->state());
    ASSERT_EQ(kept.size(), reports.size());
    EXPECT_EQ(kept.back().id, reports.back().id);
    // The last entry is the newest: the four-byte zip from the loop, not the eight-byte one sent
    // first.
    EXPECT_EQ(kept.back().bytes, 4u);
    auto images = devserver::ReportArea::images(rs.server->state());
    // The flood of reports did not push the image out, because the limit counts each kind by
    // itself.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].contentType, "image/jpeg");
    EXPECT_EQ(images[0].userId, "7");
    // The ids go on from where they were.
    auto next =
        rs.client().Post("/preview/upload?type=error&name=n&uid=7&ext=jpg", "\xff", "image/jpeg");
    ASSERT_TRUE(next);
    // Both kinds draw on one sequence of ids, so this image gets the number after the last
    // report's.
    EXPECT_EQ(next->body, "{\"id\":" + std::to_string(reports.back().id + 1) + "}");
}

}  // namespace
