#pragma once

// Commands of the ktweb tool that work on an existing web project. Each returns the
// process exit code: 0 done, 1 failed (message on stderr), 2 bad arguments.
namespace Ktweb {

int RunInfo(int argc, char** argv);      // info DIR [--json]
int RunTree(int argc, char** argv);      // tree DIR
int RunBuildList(int argc, char** argv); // build-list DIR
int RunAddFolder(int argc, char** argv); // add-folder DIR NAME
int RunAddPage(int argc, char** argv);   // add-page DIR PARENT-OBJECT-ID NAME

} // namespace Ktweb
