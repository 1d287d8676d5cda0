#include "daw/automations.h"

#include "daw/logic/logic_automations.h"
#include "daw/pro_tools/pro_tools_automations.h"

namespace cadro {

std::unique_ptr<Automations> AutomationsFactory::getAutomations(DAW daw)
{
    switch (daw) {
    case DAW::proTools:
        return std::make_unique<ProToolsAutomations>();
    case DAW::logic:
        return std::make_unique<LogicAutomations>();
    }
    throw UnimplementedError("Automations not implemented for this DAW type");
}

} // namespace cadro
