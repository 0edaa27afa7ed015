#include <gtest/gtest.h>

#include <QApplication>

#include "support/scratchregistry.h"
#include "support/testdata.h"

int main(int argc, char** argv)
{
    // Static, so that it outlives the hive's save at exit.
    static const ScratchRegistry settings;
    // Widgets and painters need an application object; tests run offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::PrepareTestData();
    return RUN_ALL_TESTS();
}
