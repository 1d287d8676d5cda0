#pragma once

#include <QString>

namespace cadro {

/** The user's documents folder, the temporary folder and the app's support folder. */
class StandardFolders
{
public:
    virtual ~StandardFolders() = default;
    virtual QString documents() const = 0;
    virtual QString temporary() const = 0;
    /** Created when missing. */
    virtual QString applicationSupport() const = 0;
};

class QtStandardFolders : public StandardFolders
{
public:
    QString documents() const override;
    QString temporary() const override;
    QString applicationSupport() const override;
};

} // namespace cadro
