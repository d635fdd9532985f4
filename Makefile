# Front door: `make run` builds and starts the program, `make test` builds and runs the tests.
# Both install missing Debian packages first (scripts/install-deps).

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
# Development and CI builds treat warnings as errors; packagers configure with -DVEXLAN_WERROR=OFF.
WERROR     := -DVEXLAN_WERROR=ON
# The folders and the data directory reach the shell through the environment and are quoted
# there, so a name with spaces, quotes or a ';' stays one name and never becomes a command.
export BUILD BUILD_ASAN BUILD_FUZZ PREFIX DATA

.PHONY: all deps configure build run demo install test test-asan bench fuzz clean

all: build

deps:
	@scripts/install-deps

# Configures the build folder once; later builds reconfigure themselves when CMakeLists.txt changes.
configure: deps
	@[ -f "$$BUILD/build.ninja" ] || cmake -S . -B "$$BUILD" $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)

build: deps configure
	cmake --build "$$BUILD" -j $(JOBS)

# Starts the program; DATA=folder names the folder with the user's disk files. Without it the
# program searches as usual and, finding nothing, plays the built-in scaffold shooter. Only the
# program is built, not the tests and benchmarks.
DATA ?=
run: deps configure
	cmake --build "$$BUILD" -j $(JOBS) --target vexlan
	@scripts/run-demo "$$BUILD" "$$DATA"

# Plays the demo game built with the kit (demo/ into $(BUILD)/demo): the program and the demo
# data (with the kit and the driver they need) are built, nothing else.
demo: deps configure
	cmake --build "$$BUILD" -j $(JOBS) --target vexlan vexlan_demo
	@scripts/run-demo "$$BUILD" "$$BUILD/demo"

# Installs the program, the tools, the libretro core and its info file, the desktop entry, icons,
# manual page and README under PREFIX (DESTDIR=... stages it for a package). Builds what is
# installed, nothing else.
PREFIX ?= /usr/local
install: deps configure
	cmake --build "$$BUILD" -j $(JOBS) --target vexlan_installables
	cmake --install "$$BUILD" --prefix "$$PREFIX"

test: build
	cd "$$BUILD" && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B "$$BUILD_ASAN" $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVEXLAN_SANITIZE=ON -DVEXLAN_BENCH=OFF $(WERROR)
	cmake --build "$$BUILD_ASAN" -j $(JOBS)
	cd "$$BUILD_ASAN" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build
	"$$BUILD/vexlan_bench"

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B "$$BUILD_FUZZ" $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLAN_FUZZ=ON $(WERROR)
	cmake --build "$$BUILD_FUZZ" -j $(JOBS)

# Deeper fuzzing than CI's 20 s a target: every target for FUZZ_TIME seconds on its corpus,
# $(BUILD_FUZZ)/corpus/NAME (the build's seeds plus everything earlier runs kept); crashes go to
# $(BUILD_FUZZ)/artifacts/. FUZZ=name runs one target only.
FUZZ_TIME ?= 600
FUZZ      ?=
.PHONY: fuzz-long
fuzz-long: fuzz
	@scripts/fuzz-long "$$BUILD_FUZZ" $(FUZZ_TIME) $(FUZZ)

clean:
	rm -rf -- "$$BUILD" "$$BUILD_ASAN" "$$BUILD_FUZZ"
