// The one list of the plugin's commands.
//
// Every name listed here is a command of the DLL, exported as "_name@16" (stdcall, four 32-bit
// parameters). The module-definition file is generated from this list at build time, and the
// export test, the script declaration header and the command reference read the same list, so a
// command exists exactly when it has a line here. List only commands that are built.
//
// X(name, result, p1, p2, p3, p4)
//   result: status  0 for success, -1 for a rejected call
//           value   -v hands the value v back to the script (counts, positions, codes, events);
//                   the command's description says whether -1 may also mean a rejected call
//           handle  -handle of the control or object the command made or found; -1 rejected
//           error   0 for success, 3 (the runtime's "parameter out of range"); some also -1
//   p1..p4: integer   a 32-bit number (colours as COLORREF, flags, object numbers)
//           string    the address of a NUL-terminated string the command reads
//           window    the address of the host's record of the calling window (HostWindow)
//           variable  the address of a variable record (HostVariable)
//           buffer    the bare address of a script buffer that the command reads or writes
//           hwnd      a window handle passed as a number
//           unused    ignored by the command
#pragma once

#define CISWWRA_COMMANDS(X) \
    /* version */ \
    X(koexver, value, unused, unused, unused, unused) \
    /* latched events */ \
    X(toolcmd, value, unused, unused, unused, unused) \
    X(taskcmd, value, unused, unused, unused, unused) \
    /* status bar */ \
    X(stsbar, handle, window, integer, integer, unused) \
    X(stscell, status, variable, integer, unused, unused) \
    X(stsclr, status, unused, unused, unused, unused) \
    X(stscolor, status, hwnd, integer, integer, integer) \
    X(stsicon, status, window, integer, unused, unused) \
    X(stsinf, status, integer, string, unused, unused) \
    /* toolbar and tooltips */ \
    X(toolset, status, window, integer, integer, unused) \
    X(tooladd, status, window, unused, integer, integer) \
    X(tooldel, status, window, integer, unused, unused) \
    X(toolopt, value, window, integer, integer, unused) \
    X(toolclr, status, unused, unused, unused, unused) \
    X(tooltip, status, window, string, integer, unused) \
    X(objtips, status, window, string, integer, unused) \
    /* trackbar */ \
    X(trackbar, handle, window, integer, integer, unused) \
    X(trackget, value, integer, unused, unused, unused) \
    X(trackpos, value, integer, integer, unused, unused) \
    X(trackrng, status, integer, integer, integer, integer) \
    X(trackopt, status, integer, integer, integer, unused) \
    /* progress bar and spin control */ \
    X(progbar, handle, window, integer, integer, unused) \
    X(progcol, status, unused, integer, integer, integer) \
    X(progst, status, unused, integer, unused, unused) \
    X(spinctl, handle, window, integer, integer, integer) \
    X(spinrng, status, integer, integer, integer, unused) \
    /* menus */ \
    X(menuset, status, window, integer, unused, unused) \
    X(menuadd, status, unused, string, integer, integer) \
    X(menudsp, status, window, unused, unused, unused) \
    X(menudel, status, integer, integer, unused, unused) \
    X(menusel, status, integer, unused, unused, unused) \
    X(menuchk, status, integer, integer, integer, unused) \
    X(menuopt, status, integer, integer, integer, unused) \
    X(menupop, status, variable, hwnd, integer, unused) \
    X(menubmp, status, unused, string, integer, integer) \
    X(popsmenu, status, variable, hwnd, unused, unused) \
    /* tray icon */ \
    X(tasktry, status, window, string, unused, unused) \
    X(taskclr, status, unused, unused, unused, unused) \
    X(taskopt, value, integer, unused, unused, unused) \
    /* object commands */ \
    X(btnable, status, window, integer, integer, unused) \
    X(btngo, status, window, integer, unused, unused) \
    X(btnout, status, window, integer, integer, unused) \
    X(btntext, status, window, string, integer, unused) \
    X(destroy, status, integer, unused, unused, unused) \
    X(exfree, status, window, integer, unused, unused) \
    X(exmove, status, window, integer, integer, integer) \
    X(exobjsel, value, unused, integer, unused, unused) \
    X(exojsize, status, window, integer, integer, integer) \
    X(exscset, status, window, integer, integer, unused) \
    X(inpswd, status, window, integer, unused, unused) \
    /* object colours */ \
    X(coloful, status, window, integer, integer, unused) \
    X(objcolor, error, unused, integer, integer, integer) \
    /* window commands */ \
    X(active, status, window, integer, unused, unused) \
    X(actwin, value, variable, hwnd, unused, unused) \
    X(exhinfo, value, window, integer, integer, unused) \
    X(formcl, status, window, integer, unused, unused) \
    X(formdrag, status, variable, hwnd, unused, unused) \
    X(formunaj, status, window, unused, unused, unused) \
    X(formx, status, window, integer, unused, unused) \
    X(gethwnd, value, variable, integer, integer, buffer) \
    X(wsexwin, handle, window, integer, integer, integer) \
    X(wsflash, value, window, integer, unused, unused) \
    X(wsicinf, value, window, unused, unused, unused) \
    X(wsicon, status, window, integer, unused, unused) \
    X(wsmove, status, window, integer, integer, unused) \
    X(wsopicon, status, window, unused, unused, unused) \
    X(wszoom, value, window, unused, unused, unused) \
    /* window shapes */ \
    X(getbmsize, status, variable, string, unused, unused) \
    X(imgrgn, status, window, integer, integer, unused) \
    X(imgrgn2, status, window, integer, integer, unused) \
    X(skelton, status, window, integer, integer, integer) \
    X(wsrgn, status, window, integer, integer, unused) \
    /* keyboard and mouse */ \
    X(dspcopy, status, integer, unused, unused, unused) \
    X(kevent, status, integer, integer, integer, integer) \
    X(keystat, value, integer, unused, unused, unused) \
    X(keytgl, status, integer, integer, unused, unused) \
    X(mevent, status, integer, integer, integer, unused) \
    X(msgetpos, status, variable, unused, unused, unused) \
    X(mspos, status, window, integer, integer, integer) \
    /* file drag and drop */ \
    X(dragmode, status, window, integer, unused, unused) \
    X(dragon, status, window, buffer, buffer, unused) \
    /* cursors */ \
    X(chengecur, status, window, string, integer, unused) \
    X(drawcur, status, window, string, integer, integer) \
    X(objcur, status, window, string, integer, integer) \
    /* figure drawing */ \
    X(gfbox, error, window, integer, integer, integer) \
    X(gfcircle, error, window, integer, integer, integer) \
    X(gfinit, status, variable, integer, integer, unused) \
    X(gfline, error, window, unused, unused, unused) \
    X(gfpaint, status, window, integer, integer, unused) \
    X(gfrndbox, error, window, integer, integer, integer) \
    /* frame box */ \
    X(gdbox, status, window, integer, integer, integer) \
    /* colour-keyed copy */ \
    X(xgrfcol, error, window, integer, integer, integer) \
    X(xgrfpos, error, integer, integer, unused, unused) \
    X(xgrfset, error, window, integer, integer, unused) \
    /* icons, capture and clipboard images */ \
    X(captmode, handle, window, integer, integer, unused) \
    X(clippos, status, integer, integer, integer, integer) \
    X(clipsize, status, variable, unused, unused, unused) \
    X(deskcapt, status, window, unused, unused, unused) \
    X(dspicon, status, window, string, unused, unused) \
    X(getclip, status, window, unused, unused, unused) \
    X(geticon, value, variable, string, integer, unused) \
    X(icondraw, status, window, integer, integer, integer) \
    X(imgobj, status, window, integer, unused, unused) \
    X(putclip, status, window, integer, integer, unused) \
    /* dialogs and help */ \
    X(exabout, value, string, string, integer, unused) \
    X(fontdlg, status, window, integer, unused, unused) \
    X(fontinfo, status, variable, unused, unused, buffer) \
    X(fprodlg, status, window, string, unused, unused) \
    X(helpset, status, string, unused, unused, unused) \
    X(helpword, status, window, string, integer, unused) \
    X(selfoldlg, status, window, string, integer, buffer) \
    /* date and time */ \
    X(exdate, value, integer, integer, unused, unused) \
    X(julius, value, integer, integer, integer, unused) \
    X(psdate, status, integer, integer, integer, unused) \
    X(pstime, status, integer, integer, integer, unused) \
    X(youbi, value, integer, integer, integer, unused) \
    /* processor, memory and system */ \
    X(excinfo, status, variable, integer, unused, unused) \
    X(exwinfo, status, variable, integer, unused, unused) \
    X(getcpu, status, variable, unused, unused, unused) \
    X(getplatos, status, variable, unused, unused, unused) \
    X(getproces, value, variable, unused, unused, unused) \
    X(getsysres, status, variable, unused, unused, unused) \
    X(getwinmem, status, variable, integer, unused, unused) \
    /* drives, folders and paths */ \
    X(getdvtype, status, variable, integer, unused, buffer) \
    X(getexname, status, variable, buffer, integer, unused) \
    X(getfreesp, status, variable, string, unused, unused) \
    X(getlong, status, variable, string, unused, unused) \
    X(getndrive, status, variable, string, unused, unused) \
    X(getshort, status, variable, string, unused, unused) \
    X(getsysdir, status, variable, unused, unused, unused) \
    X(getsysfol, status, variable, integer, unused, unused) \
    X(gettmpdir, status, variable, unused, unused, unused) \
    /* control panel and system tasks */ \
    X(cplrun, status, integer, unused, unused, unused) \
    X(extask, status, integer, hwnd, unused, unused) \
    X(restdlg, status, window, unused, unused, unused) \
    X(scanrun, status, unused, unused, unused, unused) \
    X(scrmode, value, window, integer, integer, unused) \
    X(wallset, status, integer, string, integer, unused) \
    /* programs, files and instances */ \
    X(delfolder, status, window, string, integer, unused) \
    X(dosexec, value, integer, string, unused, unused) \
    X(exapend, value, string, unused, unused, unused) \
    X(fdformat, status, window, integer, unused, unused) \
    X(wsexec, status, string, string, integer, integer) \
    /* network drives */ \
    X(netdlg, status, window, integer, unused, unused) \
    X(netoff, status, integer, unused, unused, unused) \
    X(neton, status, integer, string, unused, unused) \
    /* archive commands */ \
    X(kolha, value, window, string, unused, unused) \
    X(kolhabuf, value, variable, unused, unused, unused) \
    X(kolhacfg, value, window, unused, unused, unused) \
    X(kolhack, value, unused, string, unused, unused) \
    X(kolhact, value, unused, string, unused, unused) \
    X(kolhaver, value, unused, unused, unused, unused) \
    /* text utilities */ \
    X(getchr, status, buffer, integer, unused, unused) \
    X(strcase, status, buffer, integer, unused, unused)
