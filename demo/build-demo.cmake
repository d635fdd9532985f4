# Builds the demo data directory with the kit: cmake -DVEXKIT=... -DNASM=... -DSRC=demo
# -DOUT=folder -DDRIVER=folder-with-FPLAY.COM -DSONG_FORMAT=folder-with-song_format.inc
# -P build-demo.cmake
# The driver is the engine's test driver; the music is the demo's own (song.asm).
set(W ${OUT}/work)
file(MAKE_DIRECTORY ${W})

function(step)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo: step failed: ${ARGV}")
  endif()
endfunction()

step(${NASM} -f bin -o ${W}/mover.bin ${SRC}/mover.asm)
step(${NASM} -f bin -o ${W}/burst.bin ${SRC}/burst.asm)
step(${VEXKIT} palette ${SRC}/palette.ppm ${W}/palette.bin)
step(${VEXKIT} image glyphs ${SRC}/glyphs.pgm ${W}/glyphs.bin)
step(${VEXKIT} image tiles ${SRC}/tiles.pgm ${W}/tiles.bin)
step(${VEXKIT} image sprites ${SRC}/sprites.pgm ${W}/sprites.bin)
step(${VEXKIT} image picture ${SRC}/title.png ${W}/title.bin ${SRC}/palette.ppm)
foreach(part flow stage1 stage2 stage3 stage4 stage5 map)
  step(${VEXKIT} asm -I${W} ${SRC}/${part}.vxs ${W}/${part}.bin)
endforeach()
# Chunk 11: a first record the stage start skips, then the glyphs.
file(WRITE ${W}/glyphs11.vxs ".org 32\n.incbin \"glyphs.bin\"\n")
step(${VEXKIT} asm ${W}/glyphs11.vxs ${W}/glyphs11.bin)
step(${VEXKIT} sgm1 ${OUT}/SGM1.DAT - ${W}/flow.bin ${W}/stage1.bin ${W}/stage2.bin
     ${W}/stage3.bin ${W}/stage4.bin ${W}/stage5.bin ${W}/tiles.bin ${W}/map.bin
     ${W}/sprites.bin stored:${W}/title.bin ${W}/glyphs11.bin)
step(${NASM} -f bin -I${SONG_FORMAT}/ -o ${OUT}/SONG.DAT ${SRC}/song.asm)
file(COPY ${DRIVER}/FPLAY.COM DESTINATION ${OUT})
