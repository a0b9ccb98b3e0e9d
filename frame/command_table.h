// The one list of the plugin's commands.
//
// Every name listed here is a command of the DLL, exported as "_name@16" (stdcall, four 32-bit
// parameters). The module-definition file is generated from this list at build time, and the
// export test reads the same list, so a command exists exactly when it has a line here.
// List only commands that are built.
#pragma once

#define CISWWRA_COMMANDS(X) \
    /* version */           \
    X(koexver)              \
    /* latched events */    \
    X(toolcmd)              \
    X(taskcmd)              \
    /* status bar */        \
    X(stsbar)               \
    X(stscell)              \
    X(stsclr)               \
    X(stscolor)             \
    X(stsicon)              \
    X(stsinf)               \
    /* toolbar and tooltips */ \
    X(toolset)              \
    X(tooladd)              \
    X(tooldel)              \
    X(toolopt)              \
    X(toolclr)              \
    X(tooltip)              \
    X(objtips)              \
    /* trackbar */          \
    X(trackbar)             \
    X(trackget)             \
    X(trackpos)             \
    X(trackrng)             \
    X(trackopt)             \
    /* progress bar and spin control */ \
    X(progbar)              \
    X(progcol)              \
    X(progst)               \
    X(spinctl)              \
    X(spinrng)              \
    /* menus */             \
    X(menuset)              \
    X(menuadd)              \
    X(menudsp)              \
    X(menudel)              \
    X(menusel)              \
    X(menuchk)              \
    X(menuopt)              \
    X(menupop)              \
    X(menubmp)              \
    X(popsmenu)             \
    /* tray icon */         \
    X(tasktry)              \
    X(taskclr)              \
    X(taskopt)              \
    /* figure drawing */    \
    X(gfbox)                \
    X(gfcircle)             \
    X(gfinit)               \
    X(gfline)               \
    X(gfpaint)              \
    X(gfrndbox)             \
    /* frame box */         \
    X(gdbox)                \
    /* colour-keyed copy */ \
    X(xgrfcol)              \
    X(xgrfpos)              \
    X(xgrfset)              \
    /* date and time */     \
    X(exdate)               \
    X(julius)               \
    X(psdate)               \
    X(pstime)               \
    X(youbi)                \
    /* text utilities */    \
    X(getchr)               \
    X(strcase)
