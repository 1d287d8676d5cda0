#pragma once

#include "core/export/export_data_model.h"
#include "core/export/format_model.h"
#include "core/export/print_model.h"

#include <QString>

#include <memory>
#include <optional>

namespace cadro::test {

/**
 * A print from a short code: 'S' a selected track, 's' an unselected one, 'F'/'f' the same for
 * routing folders. Its one category "Drums" is selected unless said.
 */
inline PrintRef printOf(const QString &name, const QString &tracks = QStringLiteral("S"), bool favorite = false,
                        bool selected = false, bool categorySelected = true)
{
    TrackList list;
    int n = 0;
    for (QChar code : tracks) {
        const bool folder = code.toLower() == QLatin1Char('f');
        list.push_back(std::make_shared<TrackModel>(std::nullopt, QStringLiteral("%1 %2").arg(name).arg(++n),
                                                    folder ? TrackType::routingFolder : TrackType::audio, QString(), QString(),
                                                    QString(), 0xFF000000, code.isUpper()));
    }
    auto category = std::make_shared<ExportCategory>(QStringLiteral("1"), QStringLiteral("Drums"), nullptr, ExportCategory::defaultColor,
                                                     false, categorySelected);
    return std::make_shared<PrintModel>(0, name, std::make_shared<FormatModel>(Channel::stereo, false), list, selected,
                                        PrintOptions{.favorite = favorite, .categories = std::make_shared<CategoryList>(CategoryList{category})});
}

/** Adds the prints to the model, one notification each. */
inline void addPrints(ExportDataModel &model, const PrintList &prints)
{
    for (const PrintRef &print : prints)
        model.addPrint(print);
}

} // namespace cadro::test
