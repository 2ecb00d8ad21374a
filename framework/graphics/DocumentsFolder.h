#pragma once

class GrowableString;
class IGraphics;

// The user's Documents folder for the settings file: the XDG documents directory named in the user-dirs
// configuration ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs) when it names one, else the
// folder the editor gives (~/Documents). Empty when neither is known.
void UserDocumentsFolder(IGraphics* editor, GrowableString& folder);
