#include "app/RenderColrMode.h"

#include <QFileInfo>
#include <QString>

int runRenderColrMode(int argc, char** argv)
{
    if (argc < 6)
        return 4;
    // The renderer arrives with specimen rendering. Until then no PNG is
    // written, which the caller sees as a failure; a missing font file is
    // still reported as such.
    if (!QFileInfo::exists(QString::fromUtf8(argv[2])))
        return 1;
    return 4;
}
