// The program-wide values of the core that a fresh start of the program
// finds, for a test that runs the program or its actions: the settings and
// both style selections (all zero until the program reads them), the output
// type and the path Play plays, the panel mode, the stop flags and the
// status texts. Made, it keeps the values in hand and sets a fresh start's;
// gone, it puts the kept ones back, so no test finds what another left.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>

#include "core/conversion_services.h"
#include "core/settings.h"
#include "core/shell_services.h"

namespace testing_support {

class FreshProgramState {
public:
    FreshProgramState()
        : settings_(AppSettings),
          outputType_(OutputType.load()),
          lastOutputPath_(LastOutputPath.Get()),
          panelMode_(PanelMode.load()),
          composeStopRequest_(ComposeStopRequest.load()),
          stopPending_(StopPending.load()),
          conversionOutputPath_(ConversionOutputPath.Get()) {
        std::copy(std::begin(ConvertStyleSelection), std::end(ConvertStyleSelection), convert_);
        std::copy(std::begin(ComposeStyleSelection), std::end(ComposeStyleSelection), compose_);
        for (int i = 0; i < kTexts; ++i)
            texts_[i] = Texts()[i]->Get();

        AppSettings = AppSettingsRecord{};
        ClearStyleSelections();
        OutputType = 0;
        LastOutputPath.Clear();
        PanelMode = kPanelModeCompose;
        ComposeStopRequest = 0;
        StopPending = 0;
        ConversionOutputPath.Clear();
        for (int i = 0; i < kTexts; ++i)
            Texts()[i]->Clear();
    }
    ~FreshProgramState() {
        AppSettings = settings_;
        std::copy(std::begin(convert_), std::end(convert_), ConvertStyleSelection);
        std::copy(std::begin(compose_), std::end(compose_), ComposeStyleSelection);
        OutputType = outputType_;
        LastOutputPath.Set(lastOutputPath_);
        PanelMode = panelMode_;
        ComposeStopRequest = composeStopRequest_;
        StopPending = stopPending_;
        ConversionOutputPath.Set(conversionOutputPath_);
        for (int i = 0; i < kTexts; ++i)
            Texts()[i]->Set(texts_[i]);
    }
    FreshProgramState(const FreshProgramState&) = delete;
    FreshProgramState& operator=(const FreshProgramState&) = delete;

private:
    static constexpr int kTexts = 5;
    // The panel's status lines and the composer's dots.
    static SharedText* const* Texts() {
        static SharedText* const texts[kTexts] = {&StatusText, &ResultText, &ModeCaptionText,
                                                  &ProgressDotsText, &ComposeProgressText};
        return texts;
    }

    AppSettingsRecord settings_;
    std::int32_t convert_[kStyleSelectionCount] = {};
    std::int32_t compose_[kStyleSelectionCount] = {};
    int outputType_;
    std::string lastOutputPath_;
    int panelMode_;
    int composeStopRequest_;
    int stopPending_;
    std::string conversionOutputPath_;
    std::string texts_[kTexts];
};

}  // namespace testing_support
