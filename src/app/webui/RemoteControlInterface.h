#pragma once

// A bridge that adds nothing to the page's options: remote control has no functions of its own
// yet, but keeps its place in the order in which the bridges extend the options.

#include "bridge/kit/WebOptions.h"

class RemoteControlInterface : public selvane::web::OptionsBuilder<selvane::web::Options>
{
public:
    selvane::web::Options buildOptions(const selvane::web::Options& initialOptions) override
    {
        return initialOptions;
    }
};
