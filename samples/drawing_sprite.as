; Ciswwra sample: figures drawn into the window and a sprite copied with a key
; colour, so that the background shows through it. Ends by itself.
#include "Ciswwra.as"

	screen 0, 320, 240
	title "図形とスプライト"

	; left, top, right, bottom, pen style, pen width, corner width, corner height
	dim figure, 8
	figure = 20, 20, 140, 100, 0, 2, 24, 24
	gfinit figure, 2, 0		; fill with the drawing command's colour
	gfrndbox 255, 200, 0		; a rounded box in orange
	figure = 170, 20, 300, 100, 0, 1, 0, 0
	gfinit figure, 4, 5		; hatched (diagonal cross) in the command's colour
	gfcircle 0, 128, 255
	figure = 20, 120, 300, 120, 2, 1, 0, 0
	gfinit figure, 0, 0
	gfline				; a dotted line

	; The sprite in buffer 2: magenta is the key colour that is left out.
	buffer 2, 48, 48
	color 255, 0, 255
	boxf 0, 0, 48, 48
	color 0, 160, 0
	boxf 12, 4, 36, 44
	boxf 4, 16, 44, 32
	xgrfcol 255, 0, 255		; source: the current window (buffer 2), key magenta
	xgrfpos 0, 0			; the block starts at the source's corner

	gsel 0
	repeat 6
		pos cnt * 50 + 10, 150
		xgrfset 48, 48		; copy 48 x 48 to the current position, key left out
		redraw 1		; the copy shows at the next repaint
		wait 30
	loop
	wait 300
	end
