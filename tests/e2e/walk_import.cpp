#include "walk.h"

#include <gtest/gtest.h>

namespace cadro::e2e {

void Walk::dropStems()
{
}

void Walk::renameAndUndo()
{
}

void Walk::setRouting()
{
}

void Walk::importIntoProTools()
{
}

void expectImportLanded(const World &world)
{
    (void)world;
}

} // namespace cadro::e2e
