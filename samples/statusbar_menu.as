; Ciswwra sample: a status bar and a menu bar on the main window.
; Choose items from the menu; the sample ends by itself after about ten seconds.
#include "Ciswwra.as"

	screen 0, 360, 200
	title "ステータスバーとメニュー"

	; The status bar is plugin object 64, with a size grip (256).
	stsbar 64, 256
	dim edges, 3
	edges = 120, 240, -1		; right edges of the three parts; -1 reaches the bar's end
	stscell edges, 3
	stsinf 0, "準備完了"
	stsicon 2			; the runtime's icon in part 2

	; Popup menu 1 with two items and a separator, hung into the bar (menu 0) as "ファイル".
	menuset 1
	menuadd 0, "開く", 101, 0
	menuadd 0, "", 0, 2048		; separator
	menuadd 0, "終了", 102, 0
	menuset 0
	menuadd 0, "ファイル", 1, 16	; 16: the item opens menu 1
	menudsp

	mes "メニューから項目を選んでください。"
	repeat 1000			; about ten seconds
		toolcmd			; the identifier of the item chosen since the last poll
		id = stat
		if id = 101 : stsinf 1, "「開く」が選ばれました"
		if id = 102 : goto *done
		wait 1
	loop
*done
	end
