// The base of the domain tests whose operations show messages: a headless user interaction
// that records them (and answers from its queue), installed for the test and removed after.
#pragma once

#include "common/UserInteraction.h"
#include "tests/domain/DomainTestBase.h"

class DomainUserTest : public DomainTest {
public:
    void SetUp() override
    {
        DomainTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FUser = std::make_shared<THeadlessUserInteraction>();
        FUser->SetLogSink([](const QString&) {});
        SetUserInteraction(FUser);
    }
    void TearDown() override
    {
        SetUserInteraction(nullptr);
        DomainTest::TearDown();
    }

    std::shared_ptr<THeadlessUserInteraction> FUser;
};
