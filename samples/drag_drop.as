; Ciswwra sample: files dropped onto the window. Drop files from Explorer within
; ten seconds; the sample shows their names and ends by itself.
#include "Ciswwra.as"

	screen 0, 400, 300
	title "ドラッグ＆ドロップ"
	sdim names, 4096		; every path with CR LF, then a NUL: leave plenty of room
	dim info, 4			; count, drop x, drop y, window ID
	; dragon takes the addresses of the two variables' data, which varptr gives.
	dragon varptr(names), varptr(info)
	mes "ファイルをこのウィンドウにドロップしてください。"

	count = 0
*waiting
	if info.0 > 0 : goto *dropped	; the plugin writes the drop into the variables
	count = count + 1
	if count < 1000 : wait 1 : goto *waiting
	mes "ドロップはありませんでした。"
	wait 200
	end

*dropped
	mes "" + info.0 + " 個のファイル (" + info.1 + ", " + info.2 + ") :"
	mes names
	dragmode 0			; accept no more files
	wait 300
	end
