#include "members.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text.h"

namespace jedsim {
namespace {

// The list that jedsim-members prints is the table that answers the calls: each member is found
// by its name in any letter case and by its id, on its own object, and no two share an id.
TEST(MembersTest, TheListIsWhatTheObjectsAnswer) {
  std::set<DISPID> ids;
  for (const Member& m : Members()) {
    std::string lower(m.name);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    EXPECT_EQ(FindMember(m.object, Ole(lower).c_str()), &m) << m.name;
    EXPECT_EQ(FindMember(m.object, DispatchIdOf(m)), &m) << m.name;
    EXPECT_TRUE(ids.insert(DispatchIdOf(m)).second) << m.name;
  }
  EXPECT_FALSE(ids.empty());
}

}  // namespace
}  // namespace jedsim
