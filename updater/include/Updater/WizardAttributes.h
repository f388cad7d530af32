#pragma once
// The attribute names through which the wizard's pages change the look (the
// skin's stylesheet selects on their values), interned once.

#include "bv/symbol.h"

namespace BV {

struct WizardAttributes
{
    bv::symbol icon{"icon"};
    bv::symbol background{"background"};
    bv::symbol step{"step"};
    bv::symbol product{"product"};
    bv::symbol titleLength{"titleLength"};
    bv::symbol state{"state"};
    bv::symbol hasFocus{"hasFocus"};

    static WizardAttributes const& get()
    {
        static WizardAttributes const s_names;
        return s_names;
    }
};

} // namespace BV
