/*
 * Compares the heads-up lead labels and the deletion note with literal text, and checks how a lead
 * is turned into a stored number and back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TarnhollowCore/Domain/Copy/CopySettings.h"
#include "TarnhollowCore/Domain/Reservations.h"

namespace tarnhollow::core {
namespace {

TEST(CopySettings, HeadsUpLeadNamesEachLead) {
    EXPECT_EQ(Copy::headsUpLead(HeadsUpLead::off), "Off");
    EXPECT_EQ(Copy::headsUpLead(HeadsUpLead::oneMinute), "1 min");
    EXPECT_EQ(Copy::headsUpLead(HeadsUpLead::fiveMinutes), "5 min");
}

TEST(CopySettings, DeletionNoteNamesTheSupportAddressAndTheIdUnchanged) {
    // An assertion, since the note below is built from this address and comparing it means little
    // if the address has no '@'.
    ASSERT_NE(Copy::supportEmail.find('@'), std::string_view::npos);
    const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    EXPECT_EQ(Copy::deletionRequested(id),
              "We’ve opened an email to " + std::string(Copy::supportEmail) +
                  " asking to delete everything sent with ID " + id +
                  ". If it didn’t open, write to us with that ID. From now on a new ID is used.");
}

TEST(HeadsUpLead, StoredValuesAreTheLeadInSeconds) {
    // The round trip needs distinct raw values: two leads sharing one number could not both come
    // back as themselves.
    for (auto lead : allHeadsUpLeads) {
        EXPECT_EQ(headsUpLeadFromRawValue(rawValue(lead)), lead);
    }
    EXPECT_EQ(rawValue(HeadsUpLead::fiveMinutes), 300);
    // Parsing is exact: 120 is a whole number of minutes and 301 is one second past a valid lead,
    // yet both give nullopt instead of the nearest lead.
    for (int other : {120, -60, 1, 301}) {
        EXPECT_EQ(headsUpLeadFromRawValue(other), std::nullopt) << other;
    }
}

}  // namespace
}  // namespace tarnhollow::core
