/*
 * Checks the export entries of an AppContainer. A first read of exportProvider builds a model
 * whose JSON matches a fresh ExportDataModel, and every later read returns that same object. A
 * watcher registered on it is told once when its bit depth changes. Reading the audio formats
 * entry builds only that entry, starting empty, and leaves the export model unbuilt.
 */
#include "state/providers.h"

#include <gtest/gtest.h>

using namespace cadro;

TEST(ExportEntries, ExportProvider_BuildsOneDefaultModelSharedByEveryReader)
{
    AppContainer container;
    auto &model = container.read(exportProvider);
    EXPECT_EQ(model.toJson(), ExportDataModel().toJson());
    EXPECT_TRUE(model.timelineRecall);

    int notified = 0;
    container.watch(exportProvider, &model, [&] { ++notified; });
    model.setBitDepth(32);
    EXPECT_EQ(&container.read(exportProvider), &model);
    EXPECT_EQ(container.read(exportProvider).bitDepth, 32);
    EXPECT_EQ(notified, 1);
}

TEST(ExportEntries, ExportAudioFormatsProvider_StartsEmptyAndKeepsItsSets)
{
    AppContainer container;
    auto &sets = container.read(exportAudioFormatsProvider);
    EXPECT_TRUE(sets.audioFormats.empty());
    sets.addAudioFormat();
    EXPECT_EQ(container.read(exportAudioFormatsProvider).audioFormats.size(), 1u);
    EXPECT_FALSE(container.isBuilt(&exportProvider));
}
