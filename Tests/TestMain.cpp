// The main of every test program: runs the tests, then ends every background
// queue's thread before the process destroys its static objects, so that a
// worker still drawing or logging never reads a table already gone.
#include <gmock/gmock.h>

#include "Platform/Dispatch/Queue.h"

int main(int argc, char** argv) {
    tarnhollow::platform::dispatch::BackgroundWorkStop stopAtReturn;
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
