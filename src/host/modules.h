// The program's modules joined up where a lower layer needs a higher one:
// the games the drivers offer and the user interface's message hook. The
// program calls this before anything else; so does the tests' support.
#pragma once

void modules_register();
