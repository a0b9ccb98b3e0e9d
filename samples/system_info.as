; Ciswwra sample: system information printed into the window. Ends by itself.
#include "Ciswwra.as"

	screen 0, 480, 320
	title "システム情報"

	sdim name, 16		; INTEL_PENTIUM needs 14 bytes with the NUL
	getproces name
	cpu = stat
	mes "プロセッサ: " + name + " (" + cpu + ")"

	dim mhz, 1
	getcpu mhz			; takes about one second
	mes "クロック: 約 " + mhz + " MHz"

	dim memory, 7
	getwinmem memory, 2		; in megabytes
	mes "メモリ: 使用率 " + memory.0 + " %, 物理メモリ " + memory.1 + " MB (空き " + memory.2 + " MB)"

	dim platform, 1
	getplatos platform
	if platform = 2 : mes "プラットフォーム: Windows 95/98"
	if platform = 3 : mes "プラットフォーム: Windows NT"

	sdim path, 256
	getsysdir path
	mes "システムフォルダ: " + path
	gettmpdir path
	mes "一時フォルダ: " + path

	dim kind, 1
	getdvtype kind, 3		; drive C; its root path comes back in refstr
	mes "ドライブ " + refstr + " の種類: " + kind + " (3 は固定ディスク)"
	dim space, 4
	getfreesp space, refstr
	mes "容量 " + space.2 + " MB, 空き " + space.3 + " MB"

	dim rgb, 3
	excinfo rgb, 5			; the window background colour
	mes "ウィンドウの背景色: " + rgb.0 + ", " + rgb.1 + ", " + rgb.2
	wait 500
	end
