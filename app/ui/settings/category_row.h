#pragma once

#include "core/json_fwd.h"

#include <QWidget>

#include <functional>

namespace cadro {

class AppContainer;

/** The widths of a category row's columns, which the table's head lines its titles up with. */
namespace categoryColumns {
inline constexpr int margin = 10;
inline constexpr int handle = 24;
inline constexpr int name = 140;
inline constexpr int afterName = 12;
inline constexpr int color = 40;
inline constexpr int route = 120;
inline constexpr int remove = 24;
} // namespace categoryColumns

/**
 * One row of the category table for the class at `index`: handle ("dragHandle"), name field,
 * swatch, instruments count, route and delete menu, with the colour picker of the chosen DAW
 * under it. `refresh` rebuilds the dialog around it. The row opens and closes over 300 ms, from the
 * height it was last drawn at.
 */
QWidget *instrumentCategory(AppContainer &ref, int index, std::function<void()> refresh, QWidget *context);

/** The Pro Tools palette with "None" and "Default"; empty while the class is collapsed, unless `closing`. */
class InstrumentColorPicker : public QWidget
{
    Q_OBJECT
public:
    InstrumentColorPicker(AppContainer &ref, int index, std::function<void()> refresh, QWidget *parent = nullptr,
                          bool closing = false);
};

/** The Logic Pro palette with "Default"; empty while the class is collapsed, unless `closing`. */
class InstrumentColorPickerLogic : public QWidget
{
    Q_OBJECT
public:
    InstrumentColorPickerLogic(AppContainer &ref, int index, std::function<void()> refresh, QWidget *parent = nullptr,
                               bool closing = false);
};

} // namespace cadro
