#include "walk.h"

#include <gtest/gtest.h>

namespace cadro::e2e {

void Walk::createPrint()
{
}

void Walk::bounceAndUpload()
{
}

void expectExportLanded(const World &world)
{
    (void)world;
}

} // namespace cadro::e2e
