#pragma once

#include <string>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "recorder/deviceconnector.h"
#include "study/research/research.h"
#include "support/fakeoximeter.h"
#include "support/pagecontextkit.h"
#include "widgets/kit/messagewnd.h"
#include "fakerecorderdvx.h"

namespace recordertest {

// What a recorder window's test stands on: a page context whose message boxes are recorded as
// "caption kind: text" and answered with Reply, a study, the recorder library's stand-in, the
// pulse oximeter's, and a log the test may give the library to share. The device searches end
// before the library they ask goes.
class RecorderWindowTest : public ::testing::Test
{
protected:
    RecorderWindowTest()
    {
        kit.Dialogs.Message = [this](const QString& text, const QString& caption, int kind) {
            Messages.push_back(caption + QStringLiteral(" ") + QString::number(kind) + QStringLiteral(": ") + text);
            return Reply;
        };
    }
    ~RecorderWindowTest() override { FinishDeviceConnectors(); }

    testsupport::PageContextKit kit;
    TResearch study;
    std::vector<std::string> Log;
    FakeRecorderDvx dvx;
    testsupport::FakeOximeter oximeter;
    std::vector<QString> Messages;
    int Reply = kMrYes;
};

} // namespace recordertest
