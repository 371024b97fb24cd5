// The main function of every Qt test: GoogleTest, with the application object created once before
// the first test (not while ctest only lists the tests).
#include <gtest/gtest.h>

#include "qt_application.h"

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { merix::test::ensureApplication(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
    return RUN_ALL_TESTS();
}
