# Front door for building, testing and trying TARNWICK.
#   make demo   build, then move a sample spool that the demo makes itself
#   make test   build and run every test
# SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer
# (Debug) in build-asan/ instead of the Release build in build/.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON
else
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
endif

.PHONY: all build test demo bench install clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DTARNWICK_WERROR=ON $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	sh scripts/demo.sh $(BUILD)/tarnwick

bench: build
	sh scripts/bench.sh $(BUILD)

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf build build-asan demo
