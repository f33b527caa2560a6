# Which folders each folder may include: the layers of engine/README.md and of
# DESIGN section 5. One line per room, the first whose FILES match a file is
# its rule; a file always sees the other files its own FILES match.
#
#   layer(FILES <pattern> [SEES <pattern>...] [NO_QT] [NO_QT_WIDGETS])
#
# Patterns are paths from the top of the tree: "x/" is everything under x/,
# "*" any characters but '/', and SEES "**" anything at all. NO_QT refuses
# every Qt header, NO_QT_WIDGETS those of Qt Widgets. A file no rule matches
# fails the check: a new folder needs its line here.

# Inside the engine, lowest first.
set(error engine/EngineError.h)
set(face engine/Dbi.h engine/DbiStatus.h)
set(inner engine/io/ engine/text/)
set(model engine/value/ engine/state/)
set(drivers engine/paradox/ engine/dbase/)

layer(FILES engine/EngineError.* NO_QT)
layer(FILES engine/io/ SEES ${error} NO_QT)
layer(FILES engine/text/ SEES ${error} NO_QT)
layer(FILES engine/Dbi*.h SEES ${error} NO_QT)
layer(FILES engine/value/ SEES ${error} ${face} ${inner} NO_QT)
layer(FILES engine/state/ SEES ${error} ${face} ${inner} NO_QT)
layer(FILES engine/driver/ SEES ${error} ${face} ${inner} ${model} NO_QT)
layer(FILES engine/paradox/ SEES ${error} ${face} ${inner} ${model} engine/driver/ NO_QT)
layer(FILES engine/dbase/ SEES ${error} ${face} ${inner} ${model} engine/driver/ NO_QT)
layer(FILES engine/Dbi*.cpp SEES ${error} ${face} ${inner} ${model} engine/driver/ ${drivers} NO_QT)
layer(FILES engine/sql/ SEES ${error} ${face} ${inner} ${model} engine/driver/ NO_QT)
layer(FILES engine/components/ SEES ${error} ${face} ${inner} ${model} engine/driver/ engine/sql/
      NO_QT)

# Above the engine.
set(windows app/ mapwindow/ documents/)
layer(FILES platform/ SEES engine/)
layer(FILES diagram/ SEES engine/ platform/)
layer(FILES tablewindows/ SEES engine/ platform/ diagram/)
# Printed table properties are read from the properties window itself.
layer(FILES printing/ SEES engine/ platform/ diagram/ tablewindows/)
layer(FILES documents/MapFile* SEES engine/ NO_QT_WIDGETS) # the map file format: no window
layer(FILES app/ SEES engine/ platform/ diagram/ tablewindows/ printing/ ${windows})
layer(FILES mapwindow/ SEES engine/ platform/ diagram/ tablewindows/ printing/ ${windows})
layer(FILES documents/ SEES engine/ platform/ diagram/ tablewindows/ printing/ ${windows})

# Programs and harnesses.
# The renderer is the program without its window: it sees all of it.
layer(FILES tools/morkaline-render/ SEES engine/ platform/ diagram/ tablewindows/ printing/
      ${windows})
layer(FILES tools/ SEES engine/ NO_QT)
layer(FILES samples/ SEES engine/ documents/MapFile* NO_QT) # the sample map is a map file
layer(FILES fuzz/ SEES engine/ documents/MapFile* NO_QT_WIDGETS)
layer(FILES bench/ SEES **)
layer(FILES tests/ SEES **)
