#pragma once

#include <QString>

/// Folders of the host application.
class BrisvaneResourceLocator
{
public:
    /// The host's home folder: the environment variable VARNEX_HOME when it is set and not empty,
    /// else the folder "Brisvane" in the user's home folder. The folder need not exist.
    static QString brisvaneHomeDirectory();
};
