# make run   builds the player alone (installing missing Debian packages first) and starts it
# make build builds everything: the player, the test suites, the tools and the benchmarks
# make test  builds and runs the whole test suite: an optimised build, then ASan + UBSan
# make fuzz  builds the fuzz targets (clang, libFuzzer)
# make fuzz-run SECONDS=600  fuzzes every target for that long from its corpus (scripts/fuzz-run.sh)
# make fuzz-seeds  remakes the seed corpus fuzz/corpus/ from the targets themselves
# make bench builds the core benchmarks

JOBS ?= $(shell nproc)
RELEASE := build/release
SANITIZE := build/sanitize
CMAKE_FLAGS ?=
SECONDS ?= 600

.PHONY: all deps freedoom build player run test test-release test-sanitize fuzz fuzz-run fuzz-seeds bench clean

all: build

deps:
	@scripts/install-deps.sh

# The Freedoom tests need the IWADs; without the package registry they skip.
freedoom:
	@scripts/fetch-freedoom.sh >/dev/null 2>&1 || echo "Freedoom IWADs not fetched (no package registry): their tests skip"

$(RELEASE)/build.ninja: | deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

$(SANITIZE)/build.ninja: | deps
	cmake -S . -B $(SANITIZE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORLA_SANITIZE=ON -DVORLA_FUZZ=ON $(CMAKE_FLAGS)

build: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)

# The player and what it links, none of the test suites or tools.
player: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS) --target vorla

run: player
	$(RELEASE)/vorla

test: test-release test-sanitize

test-release: deps freedoom $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps freedoom $(SANITIZE)/build.ninja
	cmake --build $(SANITIZE) -j $(JOBS)
	cd $(SANITIZE) && ctest --output-on-failure -j $(JOBS)

fuzz: deps $(SANITIZE)/build.ninja
	cmake --build $(SANITIZE) -j $(JOBS)

fuzz-run: fuzz
	scripts/fuzz-run.sh $(SECONDS)

fuzz-seeds: fuzz
	scripts/fuzz-seeds.sh

bench: build

clean:
	rm -rf build
