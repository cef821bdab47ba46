// The popup menu "建筑编码" on the host's menu bar.
#pragma once

// Adds the menu to the host's menu bar; failures are reported on the command
// line.
void installMenu();
