; Ciswwra sample: a toolbar with the system's standard images and tooltips.
; Click the buttons; the sample ends by itself after about ten seconds.
#include "Ciswwra.as"

	screen 0, 360, 200
	title "ツールバーとツールチップ"

	toolset 2048, 0			; flat toolbar, standard small images
	tooladd 0, 0, 201		; image 0 (cut) with identifier 201
	tooladd 0, 1, 202		; image 1 (copy)
	tooladd 0, 2048, 0		; separator
	tooladd 0, 2, 203		; image 2 (paste)
	tooltip "切り取り", 201
	tooltip "コピー", 202
	tooltip "貼り付け", 203

	pos 20, 60
	button "終わる", *done		; the runtime's object 0
	objtips "このボタンでサンプルを終わります", 0

	pos 20, 100
	repeat 1000
		toolcmd
		id = stat
		if id > 200 : mes "ボタン " + id + " が押されました"
		wait 1
	loop
*done
	end
