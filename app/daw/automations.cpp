/*
 * Picks the automation implementation for a DAW. Each call builds a new object bound to the given
 * container, and a DAW value with no case throws UnimplementedError.
 */
#include "daw/automations.h"

#include "daw/logic/logic_automations.h"
#include "daw/pro_tools/pro_tools_automations.h"

namespace cadro {

std::unique_ptr<Automations> AutomationsFactory::getAutomations(Daw daw, AppContainer &container)
{
    switch (daw) {
    case Daw::ProTools:
        return std::make_unique<ProToolsAutomations>(container);
    case Daw::Logic:
        // Logic's object takes the container by pointer; Pro Tools' takes it by reference.
        return std::make_unique<LogicAutomations>(&container);
    }
    throw UnimplementedError("Automations not implemented for this DAW type");
}

} // namespace cadro
