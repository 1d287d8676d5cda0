/*
 * Tests ExportCategory's JSON form, its two kinds of copy and its rename, and how ExportLocalData
 * holds categories and listens to them. A category writes six keys in a fixed order and reads them
 * back, taking defaults for absent or null keys and throwing on wrong types. fromExportCategory
 * and copyWith both make new categories, but they differ in which values they keep and whether the
 * route is shared. ExportLocalData notifies its own listeners on each list operation and passes on
 * a change from any category while it still holds that category.
 */
#include "core/export/export_category.h"
#include "core/export/export_local_data.h"
#include "core/json.h"

#include <gtest/gtest.h>

using namespace cadro;

namespace {

// Every value differs from the default that fromJson falls back to, so a round trip can only match
// if each key was actually read.
CategoryRef drums()
{
    return std::make_shared<ExportCategory>("c1", "Drums", std::make_shared<RouteOutput>("Bus 1-2", "bus"), 0xFF00FF00,
                                            true, true);
}

constexpr const char *drumsJson
    = R"({"id":"c1","categoryName":"Drums","routeOutput":{"name":"Bus 1-2","type":"bus"},"color":4278255360,"match":true,"selected":true})";

} // namespace

TEST(ExportCategory, ToJson_WritesKeysInOrderAndTheColourAsInteger)
{
    EXPECT_EQ(drums()->toJson().dump(), drumsJson);
    // Without the extra arguments a category has no route, the colour 0xFFFF4402 (written as
    // 4294919170) and both flags false.
    EXPECT_EQ(ExportCategory("c2", "Vox").toJson().dump(),
              R"({"id":"c2","categoryName":"Vox","routeOutput":null,"color":4294919170,"match":false,"selected":false})");
}

TEST(ExportCategory, FromJson_RoundTripIsByteExactAndSharesNothing)
{
    const auto original = drums();
    // Going through the dumped text rather than the Json object shows that the written form alone
    // is enough to rebuild the category.
    const auto copy = ExportCategory::fromJson(Json::parse(original->toJson().dump()));
    EXPECT_EQ(copy->toJson().dump(), drumsJson);
    EXPECT_NE(copy.get(), original.get());
    EXPECT_NE(copy->routeOutput, original->routeOutput);
    // The name controller is also rebuilt from the name, not shared.
    EXPECT_NE(copy->nameController, original->nameController);
    EXPECT_EQ(copy->nameController->text, "Drums");
}

TEST(ExportCategory, FromJson_AbsentOrNullKeysTakeDefaults)
{
    for (const char *text :
         {"{}", R"({"id":null,"categoryName":null,"routeOutput":null,"color":null,"match":null,"selected":null})"}) {
        const auto c = ExportCategory::fromJson(Json::parse(text));
        EXPECT_EQ(c->id, "") << text;
        EXPECT_EQ(c->categoryName, "") << text;
        EXPECT_EQ(c->routeOutput, nullptr) << text;
        EXPECT_EQ(c->color, 0xFFFF4402u) << text;
        EXPECT_FALSE(c->match) << text;
        EXPECT_FALSE(c->selected) << text;
    }
}

TEST(ExportCategory, FromJson_WrongTypeFails)
{
    // A value of the wrong JSON type throws rather than taking its default. A route without a name
    // and a top-level array fail the same way.
    for (const char *text : {R"({"color":"ff00ff00"})", R"({"id":7})", R"({"categoryName":true})",
                             R"({"match":"true"})", R"({"selected":1})", R"({"routeOutput":"Bus 1"})",
                             R"({"routeOutput":{"type":"bus"}})", "[]"})
        EXPECT_THROW(ExportCategory::fromJson(Json::parse(text)), JsonTypeError) << text;
}

TEST(ExportCategory, FromJson_SignedColourKeepsItsLow32Bits)
{
    // -16711936 plus 2^32 is 4278255360, which is 0xFF00FF00, so a signed colour keeps the same 32
    // bits as the unsigned one.
    EXPECT_EQ(ExportCategory::fromJson(Json::parse(R"({"color":-16711936})"))->color, 0xFF00FF00u);
}

TEST(ExportCategory, FromExportCategory_KeepsIdNameAndACopyOfTheRouteOnly)
{
    const auto source = drums();
    // Only the id, the name and a new route with equal values are carried over. The colour and
    // both flags return to the constructor defaults.
    const auto made = ExportCategory::fromExportCategory(*source);
    EXPECT_EQ(made->id, "c1");
    EXPECT_EQ(made->categoryName, "Drums");
    EXPECT_EQ(made->color, 0xFFFF4402u);
    EXPECT_FALSE(made->match);
    EXPECT_FALSE(made->selected);
    ASSERT_NE(made->routeOutput, nullptr);
    EXPECT_NE(made->routeOutput, source->routeOutput);
    EXPECT_EQ(made->routeOutput->toJson(), source->routeOutput->toJson());

    // A source without a route gives a copy whose route is also null.
    EXPECT_EQ(ExportCategory::fromExportCategory(ExportCategory("c2", "Vox"))->routeOutput, nullptr);
}

TEST(ExportCategory, CopyWith_KeepsEveryValueAndSharesTheRoute)
{
    const auto source = drums();
    source->rename("Kit");
    // copyWith copies every value, the renamed name included, but reuses the route pointer, so a
    // change made through one route shows in the other.
    const auto copy = source->copyWith();
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->routeOutput, source->routeOutput);
    EXPECT_EQ(copy->toJson(), source->toJson());
    // rename alone leaves the source's controller on Drums (next test), so copyWith must build the
    // copy's controller from the current name.
    EXPECT_EQ(copy->nameController->text, "Kit");
}

TEST(ExportCategory, Rename_NotifiesOnceAndLeavesTheNameFieldAlone)
{
    const auto c = drums();
    int notified = 0;
    c->addListener([&] { ++notified; });
    // rename changes categoryName and notifies once, but it does not push the new name into
    // nameController.
    c->rename("Kit");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(c->toJson()["categoryName"], "Kit");
    EXPECT_EQ(c->nameController->text, "Drums");
}

class ExportLocalDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data.addListener([this] { ++notified; });
    }
    // Resets the count and returns how many times the data notified while step ran.
    int notifiedBy(const std::function<void()> &step)
    {
        notified = 0;
        step();
        return notified;
    }

    ExportLocalData data;
    int notified = 0;
    // Each test gets fresh categories built with only an id and a name.
    CategoryRef a = std::make_shared<ExportCategory>("a", "A");
    CategoryRef b = std::make_shared<ExportCategory>("b", "B");
};

TEST_F(ExportLocalDataTest, AddCategory_AppendsAndHearsTheCategory)
{
    EXPECT_EQ(notifiedBy([&] { data.addCategory(a); }), 1);
    EXPECT_EQ(notifiedBy([&] { a->rename("A2"); }), 1);
    EXPECT_EQ(*data.categories, CategoryList{a});
}

TEST_F(ExportLocalDataTest, RemoveCategory_TakesTheFirstOccurrenceAndStopsHearingIt)
{
    data.addCategory(a);
    data.addCategory(b);
    data.addCategory(a);
    // With a held at indices 0 and 2, removal drops only the one at index 0, leaving b then a. The
    // list change notifies once.
    EXPECT_EQ(notifiedBy([&] { data.removeCategory(a); }), 1);
    EXPECT_EQ(*data.categories, (CategoryList{b, a}));
    // `a` is still held once, so it is still heard once.
    EXPECT_EQ(notifiedBy([&] { a->rename("A2"); }), 1);
    data.removeCategory(a);
    // After its last occurrence is removed, a is no longer heard. b, still held, is heard.
    EXPECT_EQ(notifiedBy([&] { a->rename("A3"); }), 0);
    EXPECT_EQ(notifiedBy([&] { b->rename("B2"); }), 1);
}

TEST_F(ExportLocalDataTest, RemoveCategory_NotHeld_ChangesNothingButNotifies)
{
    data.addCategory(a);
    // Removing a category that is not held leaves the list and the listening unchanged, but it
    // still notifies.
    EXPECT_EQ(notifiedBy([&] { data.removeCategory(b); }), 1);
    EXPECT_EQ(*data.categories, CategoryList{a});
    EXPECT_EQ(notifiedBy([&] { a->rename("A2"); }), 1);
}

TEST_F(ExportLocalDataTest, SetAllCategories_TakesTheListItselfAndHearsOnlyItsCategories)
{
    data.addCategory(a);
    auto list = std::make_shared<CategoryList>(CategoryList{b});
    EXPECT_EQ(notifiedBy([&] { data.setAllCategories(list); }), 1);
    // The given list pointer itself is kept, not a copy of it. a, which is not in that list, is no
    // longer heard.
    EXPECT_EQ(data.categories, list);
    EXPECT_EQ(notifiedBy([&] { a->rename("A2"); }), 0);
    EXPECT_EQ(notifiedBy([&] { b->rename("B2"); }), 1);
}

TEST_F(ExportLocalDataTest, SetAllCategories_TheListAlreadyHeld_HearsEachOnce)
{
    data.addCategory(a);
    data.addCategory(b);
    const auto held = data.categories;
    // Handing back the list already held must not add a second listener to each category: a later
    // rename still notifies only once.
    EXPECT_EQ(notifiedBy([&] { data.setAllCategories(data.categories); }), 1);
    EXPECT_EQ(data.categories, held);
    EXPECT_EQ(*held, (CategoryList{a, b}));
    EXPECT_EQ(notifiedBy([&] { a->rename("A2"); }), 1);
}

TEST(ExportLocalData, Destroyed_CategoriesItHeldNotifyWithoutCallingIt)
{
    const auto c = std::make_shared<ExportCategory>("a", "A");
    {
        ExportLocalData data;
        data.addCategory(c);
        // The data's listener lives in the category's own listener list, and destroying the data
        // empties it. The rename after the block therefore reaches no destroyed object.
        EXPECT_TRUE(c->hasListeners());
    }
    EXPECT_FALSE(c->hasListeners());
    c->rename("A2");
}
